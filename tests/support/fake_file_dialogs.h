#pragma once

#include "core/util/file_dialogs.h"

#include <QString>
#include <functional>
#include <optional>

// Dialogs that answer with preset paths and remember what they were asked.
// Install with installFakeFileDialogs(); the pointer stays valid until the
// next setFileDialogs().
class FakeFileDialogs : public FileDialogs {
public:
  std::optional<QString> saveAnswer;
  std::optional<QString> openAnswer;
  int saveAsked = 0;
  int openAsked = 0;
  QString lastTitle, lastProposedName, lastExtension;
  // Runs as the save dialog is answered, just before the answer goes back.
  std::function<void()> onSaveAnswered;

  std::optional<QString> askSaveFile(const QString &title, const QString &proposedName) override {
    ++saveAsked;
    lastTitle = title;
    lastProposedName = proposedName;
    if (onSaveAnswered)
      onSaveAnswered();
    return saveAnswer;
  }
  std::optional<QString> askOpenFile(const QString &extension) override {
    ++openAsked;
    lastExtension = extension;
    return openAnswer;
  }
};

inline FakeFileDialogs &installFakeFileDialogs() {
  auto dialogs = std::make_unique<FakeFileDialogs>();
  FakeFileDialogs &ref = *dialogs;
  setFileDialogs(std::move(dialogs));
  return ref;
}
