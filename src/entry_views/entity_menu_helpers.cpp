/*
 * Turns a kind's copy definitions into menu rows and runs a chosen copy. menuItemsFor reads each
 * row's value and label once. Each row's tap calls runCopy with the value it captured. runCopy
 * picks the clipboard path from the definition's flags: secret first, then a named field, then a
 * plain copy.
 */
#include "entry_views/entity_menu_helpers.h"

#include "core/i18n/own_texts.h"
#include "entry_views/entry_kind_view.h"
#include "ui/clipboard_service.h"
#include "ui/copy_to_clipboard.h"
#include "ui/snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>

void runCopy(const CopyDef &def, const QString &value, QWidget *context) {
  if (def.secret) {
    ClipboardService::instance().copyWithAutoClear(value, context, def.confirmation(), def.confirmationMs());
  } else if (def.fieldName) {
    copyPlainToClipboard(context, value, (OwnTexts::of().*def.fieldName)());
  } else {
    QGuiApplication::clipboard()->setText(value);
    SnackBar::show(def.confirmation(), def.confirmationMs());
  }
}

std::vector<EntityMenuItem> menuItemsFor(const EntryKindView &view, const EntryCommon &entry) {
  std::vector<EntityMenuItem> items;
  for (const CopyDef &def : view.menu) {
    const QString value = def.value(entry);
    // The lambda keeps a pointer to the definition, not a copy of it. The value is captured as
    // read now, so a later change to the entry does not change what this row copies.
    const CopyDef *d = &def; // the kind tables live for the whole run
    items.push_back({def.icon, def.label(), QString::fromUtf8(def.id),
                     [d, value](QWidget *context) { runCopy(*d, value, context); }});
  }
  return items;
}
