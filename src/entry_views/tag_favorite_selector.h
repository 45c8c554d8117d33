/*
 * Declares a widget with a tag field above a favourite check box. It keeps the latest tag list and
 * favourite state for its getters and hands each change to the caller's callbacks.
 */
#pragma once

#include "core/model/tag_model.h"

#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class TagInputField;
class TagProvider;

// The tag field above the favourite check box; passes both choices up.
class TagFavoriteSelector : public QWidget {
  Q_OBJECT
public:
  TagFavoriteSelector(TagProvider &store, std::vector<Tag> initialTags,
                      std::function<void(const std::vector<Tag> &)> onTagsChanged, bool isFavorite,
                      std::function<void(bool)> onFavoriteChanged, QWidget *parent = nullptr);

  TagInputField *tagInput() const { return tags_; }
  QCheckBox *favoriteBox() const { return favorite_; }
  const std::vector<Tag> &selectedTags() const { return selectedTags_; }
  bool isFavorite() const { return isFavorite_; }

private:
  // Sets the check box label from the catalogue, at construction and on each language change.
  void retranslate();

  std::vector<Tag> selectedTags_;
  bool isFavorite_;
  std::function<void(const std::vector<Tag> &)> onTagsChanged_;
  std::function<void(bool)> onFavoriteChanged_;
  TagInputField *tags_;
  QCheckBox *favorite_;
};
