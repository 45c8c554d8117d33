/*
 * Tests the logout and confirm dialogs shown over the host window of DialogHostFixture. The logout
 * dialog must close on an outside click or on cancel without confirming, and must run its confirm
 * callback only once it is closed. The options of showConfirmDialog are checked in order of
 * precedence: no action, a password action whose true result marks the password wrong, lastFunc
 * taking priority over id, and id alone deleting the stored credential.
 */
#include "core/database/vault_database.h"
#include "core/i18n/l10n.h"
#include "entry_views/delete_dialog_confirm.h"
#include "support/dialog_host_fixture.h"
#include "support/entry_samples.h"
#include "widgets/custom_form_field.h"
#include "widgets/logout_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ConfirmDialogsTest : public DialogHostFixture {
protected:
  // A dialog is open while it appears in the host's list of open dialogs.
  bool isOpen(AppDialog *dialog) { return AppDialog::openDialogs(&host).contains(dialog); }
};

TEST_F(ConfirmDialogsTest, LogoutRunsOnlyOnConfirmAndAfterClosing) {
  int confirmed = 0, closed = 0;
  bool closedBeforeConfirm = false;
  const auto onConfirm = [&] {
    ++confirmed;
    // Records, at the moment of confirming, whether the dialog has already left the open list.
    closedBeforeConfirm = AppDialog::openDialogs(&host).isEmpty() && closed > 0;
  };
  LogoutDialog *dialog = LogoutDialog::show(&host, onConfirm, [&] { ++closed; });
  EXPECT_EQ(dialog->titleLabel()->text(), S::of().cerrarSesion());
  EXPECT_EQ(dialog->textLabel()->text(), S::of().confirmarCerrarSesion());
  QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4)); // outside the card
  EXPECT_FALSE(isOpen(dialog));
  dialog = LogoutDialog::show(&host, onConfirm, [&] { ++closed; });
  dialog->actions()[0]->click(); // cancelar
  EXPECT_EQ(confirmed, 0);
  // Both the outside click and cancel ran the close callback.
  EXPECT_EQ(closed, 2);

  dialog = LogoutDialog::show(&host, onConfirm, [&] { ++closed; });
  EXPECT_EQ(dialog->actions()[1]->text(), S::of().confirmar());
  dialog->actions()[1]->click();
  EXPECT_EQ(confirmed, 1);
  EXPECT_TRUE(closedBeforeConfirm);
}

TEST_F(ConfirmDialogsTest, ConfirmationFollowsTheFirstRuleThatApplies) {
  // Nothing to do: "confirmar" leaves it open until "rechazar".
  ConfirmDialog *plain = showConfirmDialog(&host, "¿Seguro?");
  EXPECT_EQ(plain->titleLabel()->text(), "¿Seguro?");
  EXPECT_FALSE(plain->passwordField());
  plain->confirmButton()->click();
  EXPECT_TRUE(isOpen(plain));
  plain->rejectButton()->click();
  EXPECT_FALSE(isOpen(plain));

  // Password: the text goes over exactly as typed; wrong keeps it open.
  std::vector<QString> typed;
  // A mainAction that returns true marks the password wrong and keeps the dialog open.
  ConfirmDialog *account = showConfirmDialog(&host, S::of().eliminarCuenta(),
                                             {.mainAction =
                                                  [&](const QString &text) {
                                                    typed.push_back(text);
                                                    return text != " right";
                                                  },
                                              .needTextField = true});
  QTest::keyClicks(account->passwordField()->editor(), "wrong");
  account->confirmButton()->click();
  EXPECT_TRUE(account->wrongPassword());
  EXPECT_EQ(account->passwordField()->shownError(), S::of().contrasenaIncorrecta());
  EXPECT_TRUE(isOpen(account));
  // Set through the controller, so " right" replaces "wrong" rather than being appended to it.
  account->passwordField()->controller()->setText(" right");
  account->confirmButton()->click();
  EXPECT_FALSE(account->wrongPassword());
  EXPECT_TRUE(account->passwordField()->shownError().isEmpty());
  EXPECT_EQ(typed, (std::vector<QString>{"wrong", " right"}));
  EXPECT_TRUE(isOpen(account)); // the caller's page change closes it
  account->rejectButton()->click();

  // lastFunc wins over id: closed first, then the caller deletes.
  createMasterKey();
  VaultDatabase &db = VaultDatabase::instance();
  // A stored credential with id C1 for the id-based cases to delete.
  db.entries<Credential>().insert(Sample<Credential>::make("C1").toMap());
  bool closedFirst = false;
  ConfirmDialog *both = nullptr;
  both = showConfirmDialog(&host, "¿Eliminar?",
                           {.id = QString("C1"), .lastFunc = [&] { closedFirst = !isOpen(both); }});
  both->confirmButton()->click();
  EXPECT_TRUE(closedFirst);
  // The credential is still there: with lastFunc set, the id deletes nothing.
  EXPECT_EQ(db.entries<Credential>().getAll().size(), 1u);

  // id alone: deleted, then closed.
  ConfirmDialog *byId = showConfirmDialog(&host, "¿Eliminar?", {.id = QString("C1")});
  byId->confirmButton()->click();
  EXPECT_TRUE(db.entries<Credential>().getAll().empty());
  EXPECT_FALSE(isOpen(byId));
}

} // namespace
