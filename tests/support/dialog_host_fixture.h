#pragma once

#include "support/settle.h"
#include "support/test_env.h"

#include <QTest>
#include <QWidget>

// A shown window, phone-sized, for dialogs to open over; the vault behind it
// as in VaultFixture.
class DialogHostFixture : public VaultFixture {
protected:
  void SetUp() override {
    VaultFixture::SetUp();
    host.resize(400, 800);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  // See settlePendingWork.
  static void settle(int ms = 10000) { settlePendingWork(ms); }
  QWidget host;
};
