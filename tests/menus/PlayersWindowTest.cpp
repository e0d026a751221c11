// The player name dialog and the players window: name cleaning and the
// proposal table, the field's key table, the dialog's refusals, the first
// start through the invisible players window, switching, creating and
// deleting profiles.
#include "quest/PlayerNames.h"
#include "quest/UserPlayersManager.h"
#include "tests/support/Players.h"
#include "menus/WidgetInputDialogBox.h"
#include "menus/WidgetPlayers.h"

#include "engine/EngineLib.h"
#include "engine/GUIManager.h"
#include "engine/Input.h"
#include "engine/gui/GUIEdit.h"
#include "engine/gui/GUIElement.h"
#include "engine/gui/GUIListBox.h"
#include "tests/quest/QuestFixture.h"
#include "tests/support/EngineObjects.h"
#include "widgets/InventoryMap.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using playernames::CleanPastedName;

TEST(PlayerNames, PastedTextLosesControlsAndNonCharactersAndIsTrimmedBeforeTheCut)
{
    struct Case {
        std::wstring pasted;
        std::wstring name;
    };
    // Some literals are split because a hex escape takes as many hex digits as follow: "\x01b"
    // would be one character, while "\x01" L"b" is a control sign and a b. The first row shows the
    // limit, nine characters kept of twelve.
    const Case cases[] = {
        { L"ABCDEFGHIJKL", L"ABCDEFGHI" },
        { L"Bo\x01" L"b\n", L"Bob" },
        { L"  Anna  ", L"Anna" },
        { L"\t\r\n", L"" },
        { L"   ", L"" },
        { L"          Bob", L"Bob" },               // trimmed before the cut, not cut to blanks
        { L"Ann Marie Louise", L"Ann Marie" },      // a cut that ends in a blank is trimmed again
        { L"A\x7f" L"B\x85" L"C", L"ABC" },          // DEL and a C1 control
        { L"X\xfffeY\xffffZ\xfdd0", L"XYZ" },        // non-characters
        { L"Dan\xd800" L"a", L"Dana" },              // a lone surrogate
        { L"<&\"%s'", L"<&\"%s'" },                  // signs stay: names are no patterns
        { L"J\x00f6rg", L"J\x00f6rg" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanPastedName(c.pasted), c.name) << Platform::Utf8FromWide(c.name);
    // The wide blank U+3000 counts as blank too, though a player may see it as a character of its
    // own.
    EXPECT_TRUE(playernames::IsBlankName(L" \x3000 "));
    EXPECT_FALSE(playernames::IsBlankName(L" a "));
}

TEST(PlayerNames, TheProposalTakesTheFirstFreeNumber)
{
    struct Case {
        std::vector<std::wstring> existing;
        std::wstring base;
        std::wstring proposal;
    };
    // In the third row number 1 is taken and 2 is not, so the gap is used: the result is "Player2"
    // and not "Player4".
    const Case cases[] = {
        { {}, L"Player", L"Player1" },
        { { L"Player1", L"Player2" }, L"Player", L"Player3" },
        { { L"Player1", L"Player3" }, L"Player", L"Player2" },
        { { L"player1" }, L"Player", L"Player1" }, // exact names only
        { { L"Player1" }, L"", L"Player2" },       // no text: "Player"
        { { L"Gast1" }, L"Gast", L"Gast2" },
    };
    for (const Case& c : cases) {
        // The function knows nothing of the players. It asks this callback about each candidate,
        // and here the comparison is exact, which is why "player1" does not block "Player1".
        auto exists = [&](const std::wstring& name) {
            return std::find(c.existing.begin(), c.existing.end(), name) != c.existing.end();
        };
        EXPECT_EQ(playernames::ProposeNewName(c.base, exists), c.proposal) << Platform::Utf8FromWide(c.proposal);
    }
}

// Builds the players window with dialog boxes, texts, input and a save folder of its own. Tests
// open the window through Window() and drive it by calling its handlers or through Frame().
class PlayersWindowTest : public questtest::QuestFixture {
    Owned<MessageDialogManager> messagesMade;
protected:
    test::UnstartedEngine engine;
    void SetUp() override
    {
        QuestFixture::SetUp();
        messagesMade.Make();
        // Gives the test its own save folder, named after the temporary one, so that users.xml and
        // the saves do not touch those of another run.
        VarDB::Instance()->SetString("ProjectName", "PlayersWindow_" + dir.path().filename().string());
        ASSERT_EQ(resources->SetupSaveFolder(), 0);
        saves = Platform::Utf8FromWide(resources->GetSaveFolder());
        SetResourcesFolder(folder);
        // Keys that Frame() sets here reach the windows through the engine.
        engine.Lend(input);
        objects.MakeWindowManager().SetWindowNumbers(30);
        objects.MakeTimers().ResumeAll();
        // The first message ends in %s although there is no name to put there; the refusal test
        // expects the sign to vanish. In the others %s becomes the player's name.
        std::string texts = Write("textui.xml",
            "<texts><text id='WindowAddPlayerNameHeaderErrorMessage' t='Please enter a name.%s'/>"
            "<text id='WindowAddPlayerNameHeaderPlayerExists' t='This name is taken.'/>"
            "<text id='WindowNewErrorMessage' t='%s cannot be added.'/>"
            "<text id='WindowChangePlayerMessage' t='Play as %s?'/>"
            "<text id='WindowDeletePlayerMessage' t='Delete %s?'/>"
            "<text id='WindowDeleteErrorMessage' t='%s is playing.'/></texts>");
        ASSERT_TRUE(objects.MakeTexts().Load(texts, UTFTextMap::UI));

        // One layout serves the name dialog and the question and error boxes alike, so it holds
        // the controls of all of them, the edit field as well as Ok, Yes and No.
        auto box = std::make_unique<WidgetLayout>();
        box->id = "WidgetDialogBox";
        // Without a fade the boxes stand still as soon as they are shown, so few frames are enough
        // in the tests.
        box->fadeTime = 0;
        box->mapFile = Write("DialogBox.xml",
            "<map><nodes/><controls>"
            "<control item_id='TextHeader' x='180' y='20' width='300' height='30'/>"
            "<control item_id='TextMessage' x='180' y='60' width='300' height='40'/>"
            "<control item_id='LoginField' x='180' y='90' width='200' height='30'/>"
            "<control item_id='ButtonOk' x='180' y='130' width='100' height='40'/>"
            "<control item_id='ButtonYes' x='90' y='130' width='100' height='40'/>"
            "<control item_id='ButtonNo' x='270' y='130' width='100' height='40'/>"
            "</controls></map>");
        layouts.AddLayout(std::move(box));
        // A static pointer to a member of this fixture. TearDown sets it back to null before the
        // member is destroyed.
        WidgetDialogBox::layoutMap = &layouts;

        // Row pictures: the lists hold them while the control map owns them.
        fs::copy_file(std::string(TV_SOURCE_DIR) + "/resources/images/gui/list_row.png", folder + "row.png");
        // Asks for the column of played times; the delete test needs that second list.
        VarDB::Instance()->SetInt("ShowPlayedTime", 1);
        playersEntry.id = "WindowPlayers";
        playersEntry.fadeTime = 0;
        playersEntry.mapFile = Write("WindowPlayers.xml",
            "<map><nodes/><controls>"
            "<control item_id='ButtonOk' x='60' y='300' width='100' height='40'/>"
            "<control item_id='ButtonCancel' x='180' y='300' width='100' height='40'/>"
            "<control item_id='ButtonNew' x='300' y='300' width='100' height='40'/>"
            "<control item_id='ButtonDelete' x='420' y='300' width='100' height='40'/>"
            "<control item_id='ListBox' file_surface='row.png' x='40' y='200' width='200' height='200'/>"
            "<control item_id='ListBoxTime' file_surface='row.png' x='260' y='200' width='100' height='200'/>"
            "</controls></map>");
        // The game's players step comes before its windows.
        profiles.Reload();
    }
    void TearDown() override
    {
        // The window and the boxes it owns go first, while the layouts, the queue and the managers
        // they use still exist.
        window.reset();
        WidgetDialogBox::layoutMap = nullptr;
        messagesMade.Reset();
        // Takes the lent input back before the engine ends, because the input belongs to the
        // fixture and not to the engine.
        engine.GiveBack();
        profiles.Reset();
        engine.End();
        std::error_code ec;
        fs::remove_all(saves, ec);
        objects.Close();
        QuestFixture::TearDown();
    }

    // The reference points into the member window. A second call in the same test would destroy
    // the first window and leave its references dangling.
    WidgetPlayers& Window()
    {
        window = std::make_unique<WidgetPlayers>();
        // Takes the next free number from the manager, which SetUp made start at 30.
        window->ApplyLayout(&playersEntry, WidgetManager::Instance()->nextNumber);
        WidgetManager::Instance()->AddWidget(window.get());
        return *window;
    }
    // One frame of the windows with the keys pressed in it.
    // Escape goes to the windows before their updates, as the main loop
    // gives it.
    void Frame(std::initializer_list<int> keys = {})
    {
        for (int key : keys)
            if (key == EngineKey::Escape)
                WidgetManager::Instance()->HandleEscape();
            else
                input.keys[key].pressed = 1;
        // The pointer is put well outside the windows, so no control is hovered and the keys alone
        // have an effect.
        WidgetManager::Instance()->Update(-100, -100);
        for (WidgetBase* each : WidgetManager::Instance()->Widgets())
            each->Step(0.05f);
        // Releases the keys by hand, so that a press lasts one frame. For Escape this changes
        // nothing, since it was not set.
        for (int key : keys)
            input.keys[key].pressed = 0;
    }
    // Finds a control by its item_id, or gives null if the owner has none of that name.
    static KTGUI::GUIElement* Control(const WidgetBaseMap& owner, const std::string& name)
    {
        for (KTGUI::GUIElement* element : owner.elements)
            if (element->name == name)
                return element;
        return nullptr;
    }
    // The field takes a key as the toolkit hands it over.
    static void Key(WidgetInputDialogBox& dialog, int key, int ctrl = 0, int shift = 0)
    {
        // Calls the field's handler directly. The keys that Frame() sets go through the window
        // manager and are meant for the windows.
        dialog.field->OnKeyDown(dialog.field, key, ctrl, shift, 0);
    }
    // Reads the file anew at each call, so a test sees what has been written up to that moment.
    std::string PlayersFile() { return test::ReadFile(saves + "users.xml"); }
    // The name dialog as the window's New opens it, for the key tests.
    WidgetInputDialogBox& NameDialog()
    {
        // The dialog belongs to the players window, so the reference returned stays good as long
        // as the fixture's window does.
        WidgetPlayers& players = Window();
        players.OnNew(false);
        Frame();
        return *players.nameDialog;
    }

    std::string saves;
    test::Players profiles;
    ENG_Input input;
    InventoryMap layouts;
    WidgetLayout playersEntry;
    std::unique_ptr<WidgetPlayers> window;
};

// Gives the field one row of keys at a time, starting from a fresh proposal, and compares the text
// and the state of Yes.
TEST_F(PlayersWindowTest, TheFieldsKeyTable)
{
    constexpr int kEnd = EngineKey::End;
    constexpr int kLeft = EngineKey::Left;
    constexpr int kDot = 55;
    // Letters and digits are counted from these two: a + 23 is x, a + 21 is v, d + 2 is 2.
    const int a = EngineKey::A;
    const int d = EngineKey::Digit0;
    struct Press {
        int key;
        int ctrl = 0;
        int shift = 0;
    };
    struct Case {
        const char* what;
        std::vector<Press> keys;
        std::wstring text;
    };
    // "Player1" is a proposal until the first key. A letter replaces it whole, End keeps it and
    // adds at its end, and Left keeps it and steps before the last character, so x lands between
    // "Player" and "1". A paste replaces the text as a whole, so an empty clipboard leaves
    // nothing, even after a 7 was typed.
    const Case cases[] = {
        { "the first letter replaces the proposal", { { a, 0, 1 } }, L"A" },
        { "End keeps it, then 2 is added", { { kEnd }, { d + 2 } }, L"Player12" },
        { "Left keeps it too", { { kLeft }, { a + 23 } }, L"Playerx1" },
        { "Backspace first empties the field", { { EngineKey::Backspace } }, L"" },
        { "space, dot and shifted digits insert nothing",
            { { a + 1 }, { EngineKey::Space }, { kDot }, { d + 1, 0, 1 }, { d + 2, 0, 2 } }, L"b" },
        { "a tenth character is not taken",
            { { a }, { a + 1 }, { a + 2 }, { a + 3 }, { a + 4 }, { a + 5 }, { a + 6 }, { a + 7 }, { a + 8 },
                { a + 9 } },
            L"abcdefghi" },
        { "Ctrl+V pastes (an empty clipboard here) in place of the proposal", { { a + 21, 1 } }, L"" },
        { "Shift+Insert pastes too, after typing", { { d + 7 }, { EngineKey::Insert, 0, 1 } }, L"" },
    };
    WidgetInputDialogBox& dialog = NameDialog();
    ASSERT_NE(dialog.field, nullptr);
    for (const Case& c : cases) {
        // Hiding and showing again makes the text a proposal once more. Without it, the second row
        // would go on from the first one's typing.
        dialog.RequestHide(true);
        dialog.SetText(L"Player1");
        dialog.RequestShow(true);
        for (const Press& p : c.keys)
            Key(dialog, p.key, p.ctrl, p.shift);
        EXPECT_EQ(dialog.GetText(), c.text) << c.what;
        // Yes can be pressed exactly when the field holds something. Blanks count here and are
        // refused later, on confirming.
        EXPECT_EQ(Control(dialog, "ButtonYes")->enabled, !c.text.empty()) << c.what;
    }
}

TEST_F(PlayersWindowTest, APasteIsCleanedAndEndsTheProposal)
{
    WidgetInputDialogBox& dialog = NameDialog();
    EXPECT_EQ(dialog.GetText(), L"Player1");
    dialog.Paste(L"Bo\x01" L"b\n");
    EXPECT_EQ(dialog.GetText(), L"Bob");
    // The letter e. After a paste the text is no longer a proposal, so the key adds to "Bob" and
    // does not replace it.
    Key(dialog, EngineKey::A + 4);
    EXPECT_EQ(dialog.GetText(), L"Bobe") << "typing after a paste adds to it";
    // Replaces "Bobe" entirely. The first nine characters are "A name fa", with the two blanks
    // counted.
    dialog.Paste(L"A name far too long");
    EXPECT_EQ(dialog.GetText(), L"A name fa") << "spaces may be pasted; 9 kept";
    // A blank, DEL and a blank: nothing is left after the cleaning. The old text goes all the
    // same, and Yes is disabled with it.
    dialog.Paste(L" \x7f ");
    EXPECT_EQ(dialog.GetText(), L"");
    EXPECT_FALSE(Control(dialog, "ButtonYes")->enabled);
}

TEST_F(PlayersWindowTest, TheDialogRefusesEmptyBlankAndTakenNames)
{
    UserPlayersManager* players = profiles.get();
    // With one profile there, the dialog is not in its first-profile mode, so No is offered.
    ASSERT_TRUE(players->AddPlayer(L"Anna"));
    WidgetInputDialogBox& dialog = NameDialog();
    EXPECT_TRUE(Control(dialog, "ButtonNo")->enabled) << "not the first profile";
    EXPECT_TRUE(Control(dialog, "ButtonNo")->show);
    // x in the map is the control's centre: 90 minus half the width of 100 gives a left edge of
    // 40.
    EXPECT_EQ(Control(dialog, "ButtonYes")->left, 40) << "Yes at its own place, beside No";
    struct Case {
        std::wstring name;
        const char* error; // null: handed to the window
        std::wstring message;
    };
    // "ANNA" gets past the dialog, which compares names exactly. Adding the profile then fails,
    // and the notice is the window's own and not the dialog's, hence the null in its row.
    const Case cases[] = {
        { L"", "ErrorMessage", L"Please enter a name." },
        { L"   ", "ErrorMessage", L"Please enter a name." },
        { L"Anna", "PlayerExists", L"This name is taken." },
        { L"ANNA", nullptr, L"ANNA cannot be added." }, // passes here, refused as a profile
    };
    for (const Case& c : cases) {
        // Written straight into the field, since typing cannot make blanks and showing the dialog
        // again would bring the proposal back.
        dialog.field->text = c.name; // a paste may leave blanks
        dialog.OnConfirm();
        if (c.error) {
            ASSERT_NE(dialog.errorBox, nullptr);
            EXPECT_TRUE(dialog.errorBox->shown) << c.error;
            EXPECT_EQ(dialog.errorBox->message, c.message) << "%s stands for nothing";
            EXPECT_TRUE(dialog.shown) << "the dialog stays";
            EXPECT_EQ(dialog.GetText(), c.name) << "and keeps the text";
            // Hidden again, so that shown in the next row can only come from that row's own
            // refusal.
            dialog.errorBox->RequestHide(true);
        } else {
            ASSERT_NE(window->newErrorBox, nullptr);
            EXPECT_TRUE(window->newErrorBox->shown);
            EXPECT_EQ(window->newErrorBox->message, c.message);
        }
    }
    // Four refusals later there is still Anna alone, among the profiles and in the list.
    EXPECT_EQ(players->GetPlayers().size(), 1u);
    EXPECT_EQ(window->namesList->GetItemCount(), 1);
}

TEST_F(PlayersWindowTest, AFirstStartAsksForTheNameWhileTheWindowStaysInvisible)
{
    WidgetPlayers& players = Window();
    // There is no profile yet. The window counts as shown but stays invisible, and opens the name
    // dialog on its own.
    players.RequestShow(false);
    EXPECT_TRUE(players.shown) << "counted as shown, so nobody opens it again";
    EXPECT_TRUE(players.shownRequest);
    EXPECT_FALSE(players.isVisible);
    ASSERT_NE(players.nameDialog, nullptr);
    WidgetInputDialogBox& dialog = *players.nameDialog;
    Frame();
    EXPECT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.GetText(), L"Player1");
    EXPECT_FALSE(Control(dialog, "ButtonNo")->enabled) << "first-profile mode";
    EXPECT_FALSE(Control(dialog, "ButtonNo")->show) << "a No that can do nothing is not shown";
    const KTGUI::GUIElement* yes = Control(dialog, "ButtonYes");
    // With No hidden, Yes moves from its place at x = 90 to the centre of the box.
    EXPECT_EQ((yes->left + yes->right) / 2, dialog.width / 2) << "Yes stands alone in the middle";

    // Escape, once the dialog stands still, closes it without a profile;
    // the window hides with it.
    Frame();
    // Goes through HandleEscape. The frames before it let the dialog come to rest, as keys are
    // ignored while it moves.
    Frame({ EngineKey::Escape });
    EXPECT_FALSE(dialog.shown);
    EXPECT_FALSE(players.shown) << "otherwise the menu's queue never runs";
    EXPECT_TRUE(profiles->GetPlayers().empty());

    // Opened again: Anna typed and Enter.
    players.RequestShow(false);
    Frame();
    ASSERT_TRUE(dialog.shown);
    // A with Shift replaces the proposal "Player1". The next keys, n, n and a, are then added to
    // it.
    Key(dialog, EngineKey::A, 0, 1);
    for (int key : { EngineKey::A + 13, EngineKey::A + 13, EngineKey::A })
        Key(dialog, key);
    EXPECT_EQ(dialog.GetText(), L"Anna");
    // Enter confirms: the profile is made and becomes the current one, the file is written, and
    // the dialog and the window behind it both close.
    Frame({ EngineKey::Enter });
    EXPECT_FALSE(dialog.shown);
    EXPECT_FALSE(players.shown);
    EXPECT_FALSE(players.isVisible);
    // Reads the current player without a change to it, and gives null when there is none.
    UserPlayersManager::PlayerPtr anna = profiles->PeekCurrentPlayer();
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->mName, L"Anna");
    EXPECT_NE(PlayersFile().find("mName=\"Anna\""), std::string::npos) << "written at once";
    EXPECT_EQ(players.namesList->GetItemCount(), 1);

    // Hidden from outside while it asks, it takes the dialog along.
    profiles->RemovePlayer(L"Anna");
    // Anna has been removed, so this is a first start again, on a window and a dialog that have
    // been used before.
    players.RequestShow(false);
    Frame();
    ASSERT_TRUE(dialog.shown);
    players.RequestHide(true);
    EXPECT_FALSE(dialog.shown);
    EXPECT_FALSE(players.shown);
    ASSERT_TRUE(profiles->AddPlayer(L"Anna"));

    // With a profile the window shows itself.
    players.RequestShow(false);
    // The same call as above, but now there is a profile to list, so the window is seen and no
    // name is asked for.
    EXPECT_TRUE(players.isVisible);
    EXPECT_FALSE(dialog.shown);
}

TEST_F(PlayersWindowTest, NewIsDisabledAtPlayersMaxAndDeleteAsksFirst)
{
    // Three players reach the limit exactly, so New must be off from the start and come back after
    // one is deleted.
    VarDB::Instance()->SetInt("PlayersMax", 3);
    UserPlayersManager* players = profiles.get();
    // The first profile added becomes the current one, so Anna is selected when the window opens
    // and cannot be deleted.
    for (const wchar_t* name : { L"Anna", L"Bob", L"Cleo" })
        ASSERT_TRUE(players->AddPlayer(name));
    // Stands for Bob's save. Deleting the profile has to take this file along.
    std::ofstream(saves + "Bob.xml") << "<save/>";
    WidgetPlayers& window = Window();
    window.RequestShow(true);
    EXPECT_FALSE(window.buttonNew->enabled);
    int selected = -1;
    ASSERT_TRUE(window.namesList->GetSelectedIndex(selected));
    EXPECT_EQ(selected, 0) << "the current profile, Anna";

    // The current profile cannot go.
    window.OnDelete();
    ASSERT_NE(window.deleteErrorBox, nullptr);
    EXPECT_EQ(window.deleteErrorBox->message, L"Anna is playing.");
    window.deleteErrorBox->RequestHide(true);

    // The times follow the names' selection, whatever was clicked there.
    ASSERT_NE(window.timesList, nullptr);
    EXPECT_EQ(window.timesList->GetItemCount(), 3);
    // Puts the two lists out of step on purpose: row 2 in the times, row 1 in the names. Update
    // must bring the times to 1 and leave the names alone.
    window.timesList->Select(2);
    window.namesList->Select(1);
    window.Update(-100, -100, false);
    ASSERT_TRUE(window.timesList->GetSelectedIndex(selected));
    EXPECT_EQ(selected, 1);

    // Bob: No keeps him, Yes deletes him with his save, and New comes back.
    window.OnDelete();
    ASSERT_NE(window.deleteBox, nullptr);
    EXPECT_EQ(window.deleteBox->message, L"Delete Bob?");
    // A click on No, sent to the box as the toolkit would send it. Bob is still there afterwards,
    // and the next OnDelete asks again.
    window.deleteBox->OnControlClick(Control(*window.deleteBox, "ButtonNo"), 0, 0, 0);
    EXPECT_NE(players->FindPlayer(L"Bob"), nullptr);
    window.OnDelete();
    // Confirming stands for Yes. The profile, the save and the entry in users.xml go in this one
    // call, without waiting for a later save.
    window.deleteBox->OnConfirm();
    EXPECT_EQ(players->FindPlayer(L"Bob"), nullptr);
    EXPECT_FALSE(fs::exists(saves + "Bob.xml"));
    EXPECT_EQ(PlayersFile().find("Bob"), std::string::npos) << "the players file follows at once";
    EXPECT_EQ(window.namesList->GetItemCount(), 2);
    // Two of three places are taken, so another player can be added.
    EXPECT_TRUE(window.buttonNew->enabled);

    // Nothing selected: Delete does nothing.
    window.namesList->Deselect(0);
    // Hidden first, so that shown below tells whether OnDelete, with no row selected, opened the
    // question again.
    window.deleteBox->RequestHide(true);
    window.OnDelete();
    EXPECT_FALSE(window.deleteBox->shown);
}

TEST_F(PlayersWindowTest, OkSwitchesAfterTheQuestionAndNewSwitchesAtOnce)
{
    LoadGame("<Level id='hall' first='1'/>");
    UserPlayersManager* players = profiles.get();
    // Player1 comes first and is the current one. With Player3 beside it the number 2 is free,
    // which the proposal further down has to find.
    ASSERT_TRUE(players->AddPlayer(L"Player1"));
    ASSERT_TRUE(players->AddPlayer(L"Player3"));
    WidgetPlayers& window = Window();
    window.RequestShow(true);

    // OK on the current profile only closes.
    window.OnOk();
    EXPECT_FALSE(window.shown);
    // The box is made when it is first needed, so null shows that the question was never put.
    EXPECT_EQ(window.changeBox, nullptr) << "no question";

    window.RequestShow(true);
    // Selecting a row changes nothing yet. The switch waits for OK and for the answer.
    window.namesList->Select(1);
    window.OnOk();
    ASSERT_NE(window.changeBox, nullptr);
    EXPECT_EQ(window.changeBox->message, L"Play as Player3?");
    window.changeBox->OnControlClick(Control(*window.changeBox, "ButtonNo"), 0, 0, 0);
    EXPECT_EQ(players->PeekCurrentPlayer()->mName, L"Player1") << "No changes nothing";
    EXPECT_TRUE(window.shown);
    // After No the window is still open with the same selection, so OK puts the same question
    // again.
    window.OnOk();
    // Yes switches the player and closes the window. New, further down, switches without a
    // question.
    window.changeBox->OnConfirm();
    EXPECT_EQ(players->PeekCurrentPlayer()->mName, L"Player3");
    EXPECT_FALSE(window.shown);

    // New proposes the gap, and a name with signs is kept as it is.
    window.RequestShow(true);
    window.OnNew(false);
    EXPECT_EQ(window.nameDialog->GetText(), L"Player2");
    // Six characters, within the limit of nine. They are kept as they are, though <, & and the
    // quote have a meaning in XML and %s has one in the messages.
    window.nameDialog->Paste(L"<&\"%s>");
    window.nameDialog->OnConfirm();
    ASSERT_NE(players->PeekCurrentPlayer(), nullptr);
    EXPECT_EQ(players->PeekCurrentPlayer()->mName, L"<&\"%s>") << "switched at once";
    // Writing the file and reading it back shows that the signs are escaped on the way out and
    // come back unchanged.
    ASSERT_TRUE(resources->SavePlayers(false));
    // The manager is made anew here, so the lookup below goes through profiles and not through the
    // pointer taken at the start.
    ASSERT_TRUE(profiles.Reload().LoadFromFile(saves + "users.xml")) << "still parses";
    EXPECT_NE(profiles->FindPlayer(L"<&\"%s>"), nullptr);
}

TEST_F(PlayersWindowTest, EscapeClosesTheWindowOnlyAtRest)
{
    ASSERT_TRUE(profiles->AddPlayer(L"Anna"));
    // Has to be set before Window(), which applies the layout. The other tests run without a fade.
    playersEntry.fadeTime = 255.0;
    WidgetPlayers& window = Window();
    window.RequestShow(false);
    // The first frame after the request: the fade has hardly begun, so Escape must leave the
    // window open.
    Frame({ EngineKey::Escape });
    EXPECT_TRUE(window.shown) << "ignored while it fades in";
    // Ends as soon as the fade does, and after 40 frames at the latest. The assertion below tells
    // a fade that does not end from one that did.
    for (int i = 0; i < 40 && window.IsAnimating(); ++i)
        Frame();
    ASSERT_FALSE(window.IsAnimating());
    // The same key as before. At rest it closes the window, so it was the movement that held it
    // back.
    Frame({ EngineKey::Escape });
    EXPECT_FALSE(window.shown);
}

} // namespace
