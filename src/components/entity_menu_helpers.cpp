/*
 * Turns the copy actions that an EntryKindView lists for a kind into menu items, each carrying a
 * callback that copies one value. runCopy decides how a copy goes out. Secret values go through
 * ClipboardService's auto-clear, values with a field name go through copiarDataPortapapeles, and
 * the rest go straight to the clipboard with a snack bar.
 */
#include "components/entity_menu_helpers.h"

#include "components/entry_kind_view.h"
#include "database/credential_model.h"
#include "database/note_model.h"
#include "utils/clipboard_service.h"
#include "utils/copiar_elementos_portapapeles.h"
#include "utils/snack_bar.h"

#include <QClipboard>
#include <QGuiApplication>

void runCopy(const CopyDef &def, const QString &value, QWidget *context) {
  if (def.secret) {
    ClipboardService::instance().copyWithAutoClear(value, context, def.confirmation(), def.confirmationMs());
  } else if (def.fieldName) {
    copiarDataPortapapeles(context, value, (OwnTexts::of().*def.fieldName)());
  } else {
    QGuiApplication::clipboard()->setText(value);
    SnackBar::show(def.confirmation(), def.confirmationMs());
  }
}

std::vector<EntityMenuItem> menuItemsFor(const EntryKindView &view, const EntryCommon &entry) {
  std::vector<EntityMenuItem> items;
  for (const CopyDef &def : view.menu) {
    // The value is read now and captured by value, so the item copies what the entry held when the
    // menu was built.
    const QString value = def.value(entry);
    const CopyDef *d = &def; // the kind tables live for the whole run
    items.push_back({def.icon, def.label(), QString::fromUtf8(def.id),
                     [d, value](QWidget *context) { runCopy(*d, value, context); }});
  }
  return items;
}

std::vector<EntityMenuItem> credentialMenuItems(QWidget *, const QString &email, const QString &password,
                                                const QString &username) {
  // A throwaway Credential holding only these three fields, with its other fields at their
  // defaults; the widget argument is unused.
  Credential c;
  c.email = email.toStdString();
  c.password = password.toStdString();
  c.username = username.toStdString();
  return menuItemsFor(entryKindView(EntityKind::Credential), c);
}

std::vector<EntityMenuItem> noteMenuItems(const QString &content, QWidget *, const QString &title) {
  Note n;
  n.content = content.toStdString();
  n.title = title.toStdString();
  return menuItemsFor(entryKindView(EntityKind::Note), n);
}
