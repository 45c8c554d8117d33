#pragma once

#include "core/model/entry_model.h"

// A tag: a shared name that entries of any kind can carry.
struct Tag {
  std::string id;
  std::string name;
  static Tag fromMap(const ColumnMap &row);
};
