#pragma once

#include "widgets/custom_card.h"

#include <QStringList>
#include <optional>

class QLabel;

// An entry's favourite state, tags, dates and modification count, under
// every detail page. The dates are shown in the one form of every page (a
// text that is no date as it is), the other texts as given.
class EntityMetadataCard : public CustomCard {
  Q_OBJECT
public:
  struct Params {
    bool isFavorite = false;
    QStringList tags{};
    QString createdAt{};
    QString modifiedAt{};
    long long modificationCount = 0;
    std::optional<QString> createdLabel{};       // absent: `creado`
    std::optional<QString> modifiedLabel{};      // absent: `modificado`
    std::optional<QString> modificationsLabel{}; // absent: `modificaciones`
  };

  explicit EntityMetadataCard(Params params, QWidget *parent = nullptr);

  QLabel *favoriteText() const { return favoriteText_; }
  // The chips, or the "no tags" text when there are none.
  QList<QLabel *> tagChips() const { return chips_; }
  QLabel *noTagsText() const { return noTags_; }

private:
  QLabel *favoriteText_;
  QList<QLabel *> chips_;
  QLabel *noTags_ = nullptr;
};
