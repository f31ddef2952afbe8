// The wizard's keys as a Linux desktop has them.
#include <QTest>

#include <gtest/gtest.h>

#include "gated_card_search.h"
#include "wizard/wizard_texts.h"
#include "wizard_driver.h"

namespace qvx {
namespace {

TEST(WizardKeyboard, CtrlQAsksToExit) {
    test::GatedCardSearch search;
    CChildDialogExDemoDlg& wizard = *search.wizard;
    wizard.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wizard));

    search.prompts.answerYes = false;
    QTest::keyClick(&wizard, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(search.prompts.questions, QStringList{QString::fromUtf8(texts::kExitQuestion)});
    EXPECT_TRUE(wizard.isVisible()) << "No keeps the window";
}

}  // namespace
}  // namespace qvx
