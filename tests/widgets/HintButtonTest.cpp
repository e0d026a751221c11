// The hint button on game time moved by hand: arming through quest logic's
// hint mode, the discharge and recharge with their script events, the
// settings' times, the skip button of minigames keeping the hint charge,
// a game loaded during a recharge, resets; the notepad button's events.
#include "tests/widgets/HintAndTasksSupport.h"

#include "engine/gui/GUIButton.h"

namespace {

using widgettest::HintAndTasksTest;

// Drives the hint button frame by frame and checks its percent, its flags and the script events it
// raises. Run moves game time in 100 ms frames, so a time limit can be tested one frame before and
// exactly at its end. Events() empties the script table as it reads, so each check covers just
// what was raised since the previous read. Changing quest logic's game mode switches the button
// between hint and skip mode, and settings are put into VarDB before the button is built.
struct HintButtonTest : HintAndTasksTest {
    // A hint to give in quest mode, the button shown and armed.
    ButtonHint* ArmedButton()
    {
        WidgetTasks* tasks = BuildTasks();
        // The hint has to be listed before the press, as the button refuses to arm when there is
        // none.
        tasks->AddTask("hint_key", 0, true);
        ButtonHint* hint = BuildHint();
        hint->PressButton(false);
        return hint;
    }
};

TEST_F(HintButtonTest, AUsedHintEmptiesInThreeSecondsThenFillsInTenWithItsEvents)
{
    ButtonHint* hint = ArmedButton();
    ASSERT_TRUE(hint->IsArmed());
    EXPECT_TRUE(quest->hintMode);
    hint->StartCharge(true);
    EXPECT_FALSE(hint->IsArmed());
    EXPECT_FALSE(hint->GetButton()->enabled);
    EXPECT_TRUE(hint->IndicatorShown());
    EXPECT_EQ(Events(), "Recharge");
    EXPECT_TRUE(TimerManager::Instance()->IsRunning("FrameworkTimerHintHint", TimerSpace::HintButton)) << "the charge runs on its named timer";

    // Half of the 3 s discharge: the percent falls from 100 to 50.
    Run(*hint, 1500);
    EXPECT_TRUE(hint->discharging);
    EXPECT_NEAR(hint->percent, 50.0f, 0.01f);
    Run(*hint, 1500);
    EXPECT_FALSE(hint->discharging) << "empty after 3 s";
    EXPECT_EQ(hint->percent, 0.0f);
    // The refill starts from 0 and takes 10 s, so 5 s of it give 50 percent.
    Run(*hint, 5000);
    EXPECT_NEAR(hint->percent, 50.0f, 0.01f);
    // 1500 + 1500 + 5000 + 4900 = 12900 ms, one frame short of 3 s empty plus 10 s full.
    Run(*hint, 4900);
    EXPECT_TRUE(hint->IsCharging()) << "12.9 s";
    EXPECT_FALSE(hint->GetButton()->enabled);
    // The turn from emptying to filling raises no event of its own.
    EXPECT_EQ(Events(), "");
    Frame(*hint, 100);
    EXPECT_FALSE(hint->IsCharging()) << "13 s";
    EXPECT_TRUE(hint->GetButton()->enabled);
    EXPECT_FALSE(hint->IndicatorShown());
    EXPECT_FALSE(quest->hintMode);
    EXPECT_EQ(Events(), "Charge EndCharging");
}

TEST_F(HintButtonTest, TheTimesComeFromTheSettings)
{
    // One row of settings and what the button makes of them. With no discharge time set, it
    // follows the reload time: 10 gives 3, 7 gives 2 and 0 gives 0.
    struct Case {
        const char* reload;     // nullptr: not set
        const char* deactivate; // nullptr: not set
        float reloadTime;
        float deactivateTime;
        bool enabled;
        const char* tooltip;
    };
    const Case cases[] = {
        { nullptr, nullptr, 10.0f, 3.0f, true, "ButtonHint" },
        { "10", nullptr, 10.0f, 3.0f, true, "ButtonHint" },
        { "7", nullptr, 7.0f, 2.0f, true, "ButtonHint" },
        { "10", "0", 10.0f, 0.0f, true, "ButtonHint" },
        { "0", nullptr, 0.0f, 0.0f, false, "ButtonHint_Disabled" },
        // A time below 0 is 0 (with a warning): the button stays disabled.
        { "-5", "4", 0.0f, 4.0f, false, "ButtonHint_Disabled" },
    };
    for (const Case& c : cases) {
        VarDB* settings = VarDB::Instance();
        // Settings outlive a row: without this the discharge time 0 of the fourth row would still
        // be set in the fifth, which expects it unset.
        settings->Clear();
        if (c.reload)
            settings->SetInt("HintReloadTime", std::stoi(c.reload));
        if (c.deactivate)
            settings->SetInt("HintDeactivateTime", std::stoi(c.deactivate));
        ButtonHint* hint = BuildHint();
        // The test library prints a null character pointer as "(null)", so rows without a reload
        // time can be streamed too.
        EXPECT_EQ(hint->hintReloadTime, c.reloadTime) << c.reload;
        EXPECT_EQ(hint->deactivateTime, c.deactivateTime) << c.reload;
        EXPECT_EQ(hint->GetButton()->enabled, c.enabled) << c.reload;
        EXPECT_EQ(hint->GetTooltipText("ButtonHint"), c.tooltip) << c.reload;
        EXPECT_EQ(hint->GetTooltipText("Other"), "Other");
        // The button is destroyed before the next row registers another under the same name.
        windows.clear();
    }
}

TEST_F(HintButtonTest, TimesOfZeroOrLessSettleAtOnce)
{
    VarDB::Instance()->SetInt("HintDeactivateTime", 0);
    ButtonHint* hint = BuildHint();
    hint->StartCharge(true);
    EXPECT_FALSE(hint->discharging) << "no discharge: it fills from empty at once";
    Frame(*hint, 100);
    // The reload time is the default 10 s, so one frame of 100 ms fills 1 percent.
    EXPECT_NEAR(hint->percent, 1.0f, 0.01f);
    EXPECT_EQ(Events(), "Recharge");

    // A charge whose time is 0 or less completes in the next update.
    windows.clear();
    VarDB::Instance()->SetInt("HintDeactivateTime", -2);
    VarDB::Instance()->SetInt("HintReloadTime", -1);
    hint = BuildHint();
    hint->StartCharge(true);
    // No time passes here, yet this single update ends the charge, as both times are negative.
    Frame(*hint, 0);
    EXPECT_FALSE(hint->IsCharging());
    EXPECT_FALSE(hint->GetButton()->enabled) << "a non-positive reload time keeps the button off";
    EXPECT_EQ(Events(), "Recharge Charge EndCharging");
}

TEST_F(HintButtonTest, ArmingNeedsAHintAndAShownIdleButtonButDisarmingWorksHiddenToo)
{
    WidgetTasks* tasks = BuildTasks();
    ButtonHint* hint = BuildHint();
    hint->PressButton(false);
    EXPECT_FALSE(hint->IsArmed()) << "no hint listed";
    tasks->AddTask("hint_key", 0, true);
    hint->PressButton(false);
    EXPECT_TRUE(hint->IsArmed());
    // The same call toggles: it arms an idle button and disarms an armed one.
    hint->PressButton(false);
    EXPECT_FALSE(hint->IsArmed()) << "a second click disarms";
    EXPECT_FALSE(quest->hintMode);

    hint->PressButton(false);
    ASSERT_TRUE(hint->IsArmed());
    hint->HideNow();
    hint->PressButton(true);
    EXPECT_FALSE(hint->IsArmed()) << "disarmed while hidden";
    EXPECT_FALSE(quest->hintMode);
    hint->PressButton(false);
    EXPECT_FALSE(hint->IsArmed()) << "a hidden button does not arm";

    // Shown again first, so that the refusal below comes from the charge and not from being
    // hidden.
    hint->ShowNow();
    hint->StartCharge(true);
    hint->PressButton(false);
    EXPECT_FALSE(hint->IsArmed()) << "not while charging";
}

TEST_F(HintButtonTest, AGameLoadedDuringARechargeRaisesOnlyEndCharging)
{
    ButtonHint* hint = ArmedButton();
    hint->StartCharge(true);
    // 3 s of emptying and 2 s of filling: the load falls in the middle of the refill.
    Run(*hint, 5000);
    EXPECT_EQ(Events(), "Recharge");
    hint->OnGameLoaded();
    Frame(*hint, 100);
    EXPECT_FALSE(hint->IsCharging());
    EXPECT_TRUE(hint->GetButton()->enabled);
    EXPECT_EQ(Events(), "EndCharging");
    // A load while the button is idle silences nothing: the next charge
    // ends with both events.
    hint->OnGameLoaded();
    hint->StartCharge(true);
    // A full cycle, 3000 ms to empty and 10000 ms to fill.
    Run(*hint, 13000);
    EXPECT_EQ(Events(), "Recharge Charge EndCharging");
}

TEST_F(HintButtonTest, AResetRaisesChargingAgainOrDisarmsSilently)
{
    ButtonHint* hint = ArmedButton();
    hint->OnGameReset();
    EXPECT_FALSE(hint->IsArmed());
    EXPECT_FALSE(hint->nextClickSilent) << "the silent mark was consumed";
    hint->StartCharge(true);
    // The events were not read after the first reset, so this also shows that disarming raised
    // none.
    EXPECT_EQ(Events(), "Recharge");
    hint->OnGameReset();
    Frame(*hint, 100);
    EXPECT_EQ(Events(), "Charging");
    // A second frame without a new reset: Charging comes once for each reset, not with every
    // update.
    Frame(*hint, 100);
    EXPECT_EQ(Events(), "");
}

TEST_F(HintButtonTest, AMinigameKeepsTheHintChargeAndResumesItForWhatWasLeft)
{
    VarDB::Instance()->SetInt("MGSkipTime", 5);
    ButtonHint* hint = ArmedButton();
    hint->StartCharge(true);
    // 3 s to empty, then 4 of the 10 s refill, which leaves 40 percent to be kept.
    Run(*hint, 3000 + 4000);
    ASSERT_NEAR(hint->percent, 40.0f, 0.01f);
    // Drops the Recharge of the hint charge, so that the next read shows what the mode change
    // raises.
    Events();

    // The game mode becomes a minigame: the skip button charges over the
    // skip time.
    quest->SetGameMode(3, false);
    EXPECT_TRUE(hint->skipMode);
    EXPECT_FALSE(hint->hintMode);
    EXPECT_EQ(hint->GetTooltipText("ButtonHint"), "MiniGameSkip");
    EXPECT_TRUE(hint->HasSavedPercent());
    EXPECT_NEAR(hint->SavedPercent(), 40.0f, 0.01f);
    EXPECT_EQ(Events(), "Recharge");
    // The skip charge also empties for the 3 s deactivate time before it fills over the 5 s skip
    // time.
    Run(*hint, 3000 + 5000);
    EXPECT_EQ(Events(), "Charge EndCharging");
    EXPECT_TRUE(hint->GetButton()->enabled);
    // In skip mode a click arms without asking quest logic.
    hint->PressButton(false);
    EXPECT_TRUE(hint->IsArmed());
    hint->PressButton(false);

    // Back: the hint charge empties over the deactivate time, then fills
    // over the 60 % left of the reload time.
    quest->SetGameMode(0, false);
    EXPECT_TRUE(hint->hintMode);
    EXPECT_EQ(hint->GetTooltipText("ButtonHint"), "ButtonHint");
    // The saved percent is used up on the way back and cannot be applied to a later charge.
    EXPECT_FALSE(hint->HasSavedPercent());
    EXPECT_EQ(Events(), "Recharge");
    Run(*hint, 3000);
    EXPECT_FALSE(hint->discharging);
    // 60 percent of 10 s is 6 s, so this stops one frame before the end.
    Run(*hint, 5900);
    EXPECT_TRUE(hint->IsCharging()) << "8.9 s";
    Run(*hint, 100);
    EXPECT_FALSE(hint->IsCharging()) << "9 s";
    EXPECT_EQ(Events(), "Charge EndCharging");
    // The shortened time held for that one charge.
    EXPECT_EQ(hint->chargeTime, 10.0f) << "the full reload time again";
}

TEST_F(HintButtonTest, LeavingAMinigameEndsTheSkipChargeQuietly)
{
    ButtonHint* hint = BuildHint();
    quest->SetGameMode(3, false);
    EXPECT_FALSE(hint->HasSavedPercent()) << "no hint charge ran";
    // One second is still within the 3 s of emptying, so the skip charge is cut off early.
    Run(*hint, 1000);
    EXPECT_EQ(Events(), "Recharge");
    quest->SetGameMode(0, false);
    Frame(*hint, 100);
    EXPECT_FALSE(hint->IsCharging());
    // Charge is left out, because the skip charge was ended and not completed.
    EXPECT_EQ(Events(), "EndCharging");
}

TEST_F(HintButtonTest, AHintStillEmptyingWhenAMinigameStartsKeepsNoCharge)
{
    ButtonHint* hint = ArmedButton();
    hint->StartCharge(true);
    Run(*hint, 500);
    ASSERT_TRUE(hint->discharging);
    quest->SetGameMode(3, false);
    // The emptying percent is no charge: after the minigame the whole
    // reload time is to run.
    EXPECT_TRUE(hint->HasSavedPercent());
    // After 500 ms the indicator still stands above 80 percent, but what is kept is 0, since
    // nothing had been refilled.
    EXPECT_EQ(hint->SavedPercent(), 0.0f);
    quest->SetGameMode(0, false);
    EXPECT_EQ(hint->chargeTime, 10.0f);
    // 12.9 s, one frame before the whole 3 s + 10 s; had the emptying percent been kept as a
    // charge, it would have ended long before.
    Run(*hint, 3000 + 9900);
    EXPECT_TRUE(hint->IsCharging());
}

TEST_F(HintButtonTest, TheNotepadButtonRaisesItsEvents)
{
    // The window's name picks the script handlers: those starting with "Notes_on" record its
    // events.
    auto* notes = Build<ButtonNotepad>("Notes",
        "<control item_id=\"ButtonNotepad\" x=\"36\" y=\"36\" width=\"72\" height=\"72\"/>");
    KTGUI::GUIElement* button = notes->elements.empty() ? nullptr : notes->elements.back();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->name, "ButtonNotepad");
    notes->OnControlClick(button, 0, 0, 1);
    notes->OnControlClick(button, 0, 0, 1);
    EXPECT_EQ(Events(), "Click Click");
    Inventory container;
    container.OnNoteAdded("page");
    Frame(*notes, 100);
    // One note gives one NewPage; this second frame must add nothing.
    Frame(*notes, 100);
    EXPECT_EQ(Events(), "NewPage");
    notes->RaiseDiaryViewed();
    EXPECT_EQ(Events(), "DiaryViewed");
}

} // namespace
