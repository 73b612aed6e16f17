// The main-thread loop and the Mac user interface: message boxes as alerts
// (asked for from other threads), URLs handed to the opener, the hidden 3D view,
// the splash window, minimising out of a hidden view.
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "PellarFixture.h"

namespace {

// Exercises work that is asked for with one call and carried out by a later pass of the main
// thread. A message box blocks its caller until PELLAR_MainThreadPass has shown the alert, so Box
// calls it from a second thread while the test thread loops on passes. URLs, view changes and
// minimising follow the same pattern on a single thread: request, pass, then compare the driver's
// globals with what mac::testing recorded. A second fixture adds an image and a global flag to the
// setup for the splash window.
class MacUITest : public pellar_test::WindowedDriverTest {
 protected:
  // Runs MessageBox on another thread while this one plays the main thread.
  int Box(const char* text, const char* caption, UINT type) {
    // Minus one marks a box that has no answer yet; the ids compared here are positive. Passes
    // must go on until the value changes, since joining first would wait for a thread that itself
    // waits for a pass.
    std::atomic<int> result{-1};
    std::thread caller([&] { result = PELLAR_MessageBox(nullptr, text, caption, type); });
    while (result == -1) {
      PELLAR_MainThreadPass();
      usleep(1000);
    }
    caller.join();
    return result;
  }
  static std::string TempDir() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array. The returned
    // pointer leads into that array and is copied into the string before the array goes away.
    char pattern[] = "/tmp/pellar-ui-XXXXXX";
    return mkdtemp(pattern);
  }
};

TEST_F(MacUITest, MessageBoxButtonsAndAnswersTable) {
  struct Case {
    UINT type;
    std::int16_t item;
    int result;
    const char16_t* defaultText;
    const char16_t* cancelText;
    const char16_t* otherText;
  };
  // Item 1 is the default button, 2 the cancel slot and 3 the other slot, whatever their titles
  // say. Type 3 puts No in the cancel slot and Cancel in the other one, so IDCANCEL comes from
  // item 3 there but from item 2 for type 1. For 0x37 the low four bits are 7, which gives a
  // single OK.
  const Case cases[] = {
      {0, 1, IDOK, u"OK", u"", u""},
      {1, 2, IDCANCEL, u"OK", u"Cancel", u""},
      {2, 1, IDRETRY, u"Retry", u"Abort", u"Ignore"},
      {2, 2, IDABORT, u"Retry", u"Abort", u"Ignore"},
      {2, 3, IDIGNORE, u"Retry", u"Abort", u"Ignore"},
      {3, 1, IDYES, u"Yes", u"No", u"Cancel"},
      {3, 3, IDCANCEL, u"Yes", u"No", u"Cancel"},
      {4, 2, IDNO, u"Yes", u"No", u""},
      {5, 1, IDRETRY, u"Retry", u"Cancel", u""},
      {0x37, 1, IDOK, u"OK", u"", u""},  // 6 to 15 in the low bits: a plain box
      {0, 4, IDHELP, u"OK", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " item " << c.item);
    // The answer has to be in place before Box, because the alert is shown and answered inside its
    // loop.
    mac::testing::SetAlertAnswer(c.item);
    EXPECT_EQ(Box("text", "caption", c.type), c.result);
    const mac::testing::AlertRecord alert = mac::testing::Alerts().back();
    EXPECT_EQ(alert.param.defaultText, c.defaultText);
    EXPECT_EQ(alert.param.cancelText, c.cancelText);
    EXPECT_EQ(alert.param.otherText, c.otherText);
  }
}

TEST_F(MacUITest, TheCaptionIsTheMessageAndTheTextInWindowsLatin1IsTheExplanation) {
  // In the Windows code page 0x80 is the euro sign, where ISO Latin-1 has a control character, so
  // this byte tells the two apart. The spaces after the hex escapes end them; a digit there would
  // be read as part of the escape.
  Box("Caf\xe9 \x80 5", "Fehler", 0);
  const auto alert = mac::testing::Alerts().back();
  EXPECT_EQ(alert.type, 0);
  EXPECT_EQ(alert.error, u"Fehler");
  EXPECT_EQ(alert.explanation, u"Caf\u00e9 \u20ac 5");
}

TEST_F(MacUITest, AFullscreenGameShowsTheBoxInAWindowAndComesBack) {
  pellaroptions.Fullscreen = 1;
  ASSERT_NE(PELLAR_SetVideoMode(), nullptr);
  ASSERT_TRUE(SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);
  std::atomic<int> result{-1};
  std::thread caller([&] { result = PELLAR_MessageBox(nullptr, "t", "c", 0); });
  bool windowedDuringBox = false;
  while (result == -1) {
    {
      PellarLock lock;
      // Samples taken before the caller has left fullscreen are overwritten by later ones. The
      // last sample comes just before the pass that shows the alert, so it tells which mode the
      // alert appeared in. Sample and pass share one hold of the lock, so no thread that needs it
      // can come between them.
      if (mac::testing::Alerts().empty()) windowedDuringBox = !(SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);
      PELLAR_MainThreadPass();
    }
    usleep(1000);
  }
  caller.join();
  EXPECT_TRUE(windowedDuringBox);
  EXPECT_TRUE(SDL_GetVideoSurface()->flags & SDL_FULLSCREEN);
}

TEST_F(MacUITest, TwoBoxesAtOnceEachShowTheirOwnStringsAndGetTheirOwnAnswer) {
  std::atomic<int> first{-1}, second{-1};
  // The two boxes differ in type, so the same button, item 1, must come back as IDYES for one and
  // IDOK for the other. Swapped answers would show.
  std::thread a([&] { first = PELLAR_MessageBox(nullptr, "first text", "first", 4); });
  std::thread b([&] { second = PELLAR_MessageBox(nullptr, "second text", "second", 1); });
  while (first == -1 || second == -1) {
    PELLAR_MainThreadPass();
    usleep(1000);
  }
  a.join();
  b.join();
  const auto alerts = mac::testing::Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  // The threads race, so either box may be shown first. Checking text and caption as a pair
  // catches strings mixed between the boxes, and the comparison after the loop catches one box
  // shown twice.
  for (const auto& alert : alerts) {
    EXPECT_TRUE((alert.error == u"first" && alert.explanation == u"first text") ||
                (alert.error == u"second" && alert.explanation == u"second text"));
  }
  EXPECT_NE(alerts[0].error, alerts[1].error);
  EXPECT_EQ(first, IDYES);  // item 1 of a yes/no box
  EXPECT_EQ(second, IDOK);
}

TEST_F(MacUITest, AMessageBoxUnderTheDriverLockIsRefusedInsteadOfWaitingForEver) {
  wine::DebugCapture log;
  lock_pellar();
  // This thread is the one that would have to make the pass, so a call that waited here would hang
  // the test. The refusal returns 0, which is no button's id.
  EXPECT_EQ(PELLAR_MessageBox(nullptr, "t", "c", 0), 0);
  unlock_pellar();
  EXPECT_EQ(log.Count("cannot show a message box while holding the driver lock\n", "PELLAR_MessageBox"), 1);
  EXPECT_TRUE(mac::testing::Alerts().empty());
}

TEST_F(MacUITest, TheURLReachesTheOpenerAsOneArgumentAndOnlyTheLastIsOpened) {
  const std::string dir = TempDir();
  const std::string opener = dir + "/opener", out = dir + "/args", pwned = dir + "/pwned";
  {
    std::ofstream script(opener);
    // The script writes its argument count and first argument, so a URL that was split or expanded
    // on the way would show as a different count or text.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out << "'\n";
  }
  chmod(opener.c_str(), 0755);
  mac::testing::SetURLOpener(opener);
  // If a shell ever read this URL, the semicolon or the $( ) would run touch and create the file
  // that is looked for below.
  const std::string url = "http://example.invalid/?a=1;touch " + pwned + "&b=$(touch " + pwned + ")";
  PELLAR_SwitchOutToBrowserURL("http://example.invalid/first");
  PELLAR_SwitchOutToBrowserURL(url.c_str());
  PELLAR_MainThreadPass();
  const auto opened = mac::testing::OpenedURLs();
  ASSERT_EQ(opened.size(), 1u);
  std::ifstream args(out);
  std::stringstream text;
  text << args.rdbuf();
  EXPECT_EQ(text.str(), "1\n" + url + "\n");
  struct stat info {};
  EXPECT_NE(stat(pwned.c_str(), &info), 0);
  // The request is used up by the first pass; another pass must not open the URL again.
  PELLAR_MainThreadPass();
  EXPECT_EQ(mac::testing::OpenedURLs().size(), 1u);
  std::remove(out.c_str());
  std::remove(opener.c_str());
  rmdir(dir.c_str());
}

// The callback is a plain function without a context argument, so its codes go to a global, which
// the test clears before use.
std::vector<int> callbackCodes;
void Callback(int code) { callbackCodes.push_back(code); }

TEST_F(MacUITest, TheHiddenViewCallsBackAndTheUserEventRestartsTheGame) {
  ASSERT_NE(PELLAR_SetVideoMode(), nullptr);
  callbackCodes.clear();
  PELLAR_Hide3DView(320, 200, Callback);
  PELLAR_MainThreadPass();
  EXPECT_TRUE(isHidden);
  EXPECT_EQ(is_3d_allowed, 0);
  EXPECT_EQ(SDL_GetVideoSurface()->w, 320);
  EXPECT_STREQ(getenv("SDL_ENABLEAPPEVENTS"), "1");
  EXPECT_EQ(PELLAR_ToggleFullscreenMode(), TRUE);  // hidden: nothing to toggle
  EXPECT_EQ(pellaroptions.Fullscreen, 0);
  PELLAR_MainThreadPass();
  PELLAR_Restore3DView();
  PELLAR_MainThreadPass();
  // The three 3s match the three passes made since the list was cleared, between a single 1 at the
  // start and a single 2 at the end.
  EXPECT_EQ(callbackCodes, (std::vector<int>{1, 3, 3, 3, 2}));
  PELLAR_MainThreadPass();
  EXPECT_EQ(callbackCodes.size(), 5u);  // forgotten after 2
  EXPECT_STREQ(getenv("SDL_ENABLEAPPEVENTS"), "0");
  EXPECT_TRUE(isHidden);
  // The user event reaches the GUI thread, which goes back to the real mode.
  PELLAR_MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
  EXPECT_FALSE(isHidden);
  EXPECT_EQ(is_3d_allowed, 1);
  EXPECT_EQ(SDL_GetVideoSurface()->w, 640);
}

TEST_F(MacUITest, MinimisingOutOfAHiddenFullscreenViewDrivesTheDisplayServices) {
  pellaroptions.Fullscreen = 1;
  ASSERT_NE(PELLAR_SetVideoMode(), nullptr);
  PELLAR_Hide3DView(320, 200, nullptr);
  PELLAR_MainThreadPass();
  ASSERT_EQ(PELLAR_MinimizeFromFullscreen(), TRUE);
  EXPECT_FALSE(PELLAR_IsMinimized());  // the main thread does it
  PELLAR_MainThreadPass();
  EXPECT_TRUE(PELLAR_IsMinimized());
  // The lists are compared whole, so order counts: the window and display changes must lie between
  // the fade that waits and the fade back.
  EXPECT_EQ(mac::testing::DisplayCalls(),
            (std::vector<std::string>{"fade 0.3 0 1 wait", "order out", "release all", "show menu bar",
                                      "fade 0.5 1 0"}));
  EXPECT_EQ(mac::testing::ApplicationHides(), 1);
  struct Case {
    bool single;
    const char* capture;
  };
  for (const Case& c : {Case{false, "capture all"}, Case{true, "capture main"}}) {
    SCOPED_TRACE(c.capture);
    if (c.single) {
      setenv("SDL_SINGLEDISPLAY", "1", 1);
    } else {
      unsetenv("SDL_SINGLEDISPLAY");
    }
    // Clears the calls recorded so far, so that the comparison sees this round alone. The
    // minimised flag is set by hand because the previous round's restore has cleared it.
    mac::testing::ResetAppKit();
    isMinimized = true;
    PELLAR_RestoreToFullscreen();
    PELLAR_MainThreadPass();
    EXPECT_FALSE(PELLAR_IsMinimized());
    EXPECT_EQ(is_3d_allowed, 0);  // the view stays hidden
    // The switch goes to 320x200, the size of the hidden view and not of the game's mode. The
    // capture call is the one entry that depends on SDL_SINGLEDISPLAY.
    EXPECT_EQ(mac::testing::DisplayCalls(),
              (std::vector<std::string>{"fade 0.3 0 1 wait", "hide menu bar", "release all", c.capture,
                                        "switch 320x200x" + std::to_string(PELLAR_Real_VidMode_bpp), "order front",
                                        "fade 0.5 1 0"}));
  }
  unsetenv("SDL_SINGLEDISPLAY");
}

TEST_F(MacUITest, FlashWindowAsksForAttention) {
  EXPECT_EQ(PELLAR_FlashWindow(nullptr, TRUE), FALSE);
  EXPECT_EQ(mac::testing::AttentionRequests(), 1);
}

class SplashTest : public pellar_test::WindowedDriverTest {
 protected:
  void Configure() override {
    WindowedDriverTest::Configure();
    mac::testing::AddImage("OmbraSplashImage", {400, 300});
    wine::PELLAR_hack_ismainapp = 1;
  }
  void TearDown() override {
    // The flag is a global that outlives the fixture, so it is cleared before later tests run.
    wine::PELLAR_hack_ismainapp = 0;
    WindowedDriverTest::TearDown();
  }
};

TEST_F(SplashTest, TheSplashWindowShowsOnceUntilTheFirstModeIsSet) {
  PELLAR_MainThreadPass();
  PELLAR_MainThreadPass();
  EXPECT_EQ(mac::testing::OpenWindows(), 1);
  ASSERT_TRUE(PELLAR_RealChangeDisplayModeForPrimarySurface());
  PELLAR_MainThreadPass();
  EXPECT_EQ(mac::testing::OpenWindows(), 0);
  PELLAR_ShowStartupWindow();
  PELLAR_MainThreadPass();
  EXPECT_EQ(mac::testing::OpenWindows(), 0);
  // No open window could also mean that one was opened and closed again; the total shows that
  // neither the second pass nor the late request made another.
  EXPECT_EQ(mac::testing::WindowsMade(), 1);
}

}  // namespace
