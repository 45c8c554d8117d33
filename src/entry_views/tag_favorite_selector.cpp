/*
 * Builds a column with a tag input field above a favourite check box. Each change is mirrored in
 * the widget's own fields for the getters and passed to the caller's callback when one is given.
 * The check box label is set at construction and again on each language change.
 */
#include "entry_views/tag_favorite_selector.h"

#include "core/i18n/l10n.h"
#include "entry_views/tag_input_field.h"

#include <QCheckBox>
#include <QVBoxLayout>

TagFavoriteSelector::TagFavoriteSelector(TagProvider &store, std::vector<Tag> initialTags,
                                         std::function<void(const std::vector<Tag> &)> onTagsChanged,
                                         bool isFavorite, std::function<void(bool)> onFavoriteChanged,
                                         QWidget *parent)
    : QWidget(parent), selectedTags_(initialTags), isFavorite_(isFavorite),
      onTagsChanged_(std::move(onTagsChanged)), onFavoriteChanged_(std::move(onFavoriteChanged)) {
  setObjectName("tagFavoriteSelector");
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  tags_ = new TagInputField(
      store, std::move(initialTags),
      [this](const std::vector<Tag> &list) {
        selectedTags_ = list;
        if (onTagsChanged_)
          onTagsChanged_(list);
      },
      this);
  column->addWidget(tags_);
  favorite_ = new QCheckBox(this);
  favorite_->setObjectName("favoriteBox");
  favorite_->setChecked(isFavorite_);
  // clicked fires only on user toggles, not on the setChecked call above, so construction never
  // calls onFavoriteChanged_.
  connect(favorite_, &QCheckBox::clicked, this, [this](bool checked) {
    isFavorite_ = checked;
    if (onFavoriteChanged_)
      onFavoriteChanged_(isFavorite_);
  });
  column->addWidget(favorite_);
  retranslate();
  connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this,
          &TagFavoriteSelector::retranslate);
}

void TagFavoriteSelector::retranslate() {
  favorite_->setText(S::of().adicionarFavoritos());
}
