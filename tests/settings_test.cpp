// LoadSettings and SaveSettings through the real creation and destruction of
// the parent, on settings files kept in memory (and one on the disk).
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

#include "tests/fixture.h"
#include "tests/temp_folder.h"
#include "ui/codepage.h"
#include "ui/inifile.h"

namespace zorplin::testing {
namespace {

using namespace std::string_literals;

// Serves as the key into files.files, the files kept in memory, and as the start of the text in
// the box a failed save shows.
constexpr const char* kIni = "/opt/zorplin/zorplin.ini";

// A file as a Windows program writes it: code page 932, CR LF.
std::string Ini(std::string_view utf8) {
  std::string out;
  // The conversion comes first, so the loop sees the bytes of code page 932. A trail byte there is
  // never below 0x40, so a byte equal to LF is a real line end and a CR can go before it without
  // splitting a character.
  for (char c : Ansi().ToAnsi(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// What the file holds after a run that changed nothing, for a parent of 50 by 25.
const std::string kFresh =
    Ini("[Zorplin]\nVersion=" ZORPLIN_VERSION "\nUpdates=" ZORPLIN_RELEASE_DATE
        "\nProduct=Morvak\n"
        "[Fonts]\nText=OK\nName=ＭＳ Ｐゴシック\nColor=-2147483640\nCharset=128\nPitch=0\nSize=9\n"
        "Bold=0\nItalic=0\nUnderline=0\nStrikeOut=0\n"
        "[Window]\nWidth=50\nHeight=25\nColor=-2147483633\n"
        "[Options]\nSizeOption=0\nIncrement=1\nShuffleTimer=0\nShuffleInterval=10000\nLeave=0\n");

// Each test plays one or more runs of the program. StartWith or Start loads the settings, End
// destroys the application and thereby saves them, and files.files carries the text from one run
// to the next. Boxes are not cleared between runs: a test can look at desk.boxes after End, and
// one that expects a box in several runs has to clear them itself.
class Settings : public Family {
 protected:
  TMainForm& StartWith(const std::string& file) {
    // The file has to be in place before Start, since the parent reads it while it is being
    // created. The text replaces whatever an earlier run left.
    files.files[kIni] = file;
    return Start();
  }

  // Ends the program as its loop does and returns what the file holds then;
  // the next Start begins a new run on the same file.
  std::string End() {
    // The order matters. Destroying the application destroys the parent, and that is what writes
    // the file, so the text can be copied only afterwards. The parent pointer would dangle from
    // here on and is cleared. References to the old form, such as the one Start returned, must not
    // be used after this call.
    app.reset();
    parent = nullptr;
    std::string saved = files.files[kIni];
    SetUp();
    return saved;
  }

  // The text of one key in a saved file.
  static std::string Key(const std::string& file, const char* section, const char* key) {
    // The marker keeps a missing key apart from one whose value is empty. The result is in the
    // bytes of the code page, not in UTF-8, which is why expected Japanese text is given as
    // escapes or passed through ToAnsi.
    return ui::ReadProfileString(Ansi(), file, section, key).value_or("(absent)");
  }

  // A file to start on, what the run then shows, and keys the file holds at
  // the end ("Section/Key", text).
  struct FileCase {
    const char* what;
    std::string file;
    std::function<void(platform::headless::Desktop&, TMainForm&)> check;
    // The key before the slash names the section. Values are compared as text, so a case also
    // fixes the form in which a number is written back, such as 1 for a Leave of $10.
    std::vector<std::pair<std::string, std::string>> saved;
  };

  // Runs the program once per case on its file, with no box shown.
  void RunCases(const std::vector<FileCase>& cases) {
    for (const FileCase& c : cases) {
      SCOPED_TRACE(c.what);
      // This reference is good until End below destroys the form, so check has to run first. The
      // boxes are looked at twice because a failing load shows its box in Start and a failing save
      // shows its box in End.
      TMainForm& p = StartWith(c.file);
      c.check(desk, p);
      EXPECT_TRUE(desk.boxes.empty());
      std::string saved = End();
      EXPECT_TRUE(desk.boxes.empty());
      for (const auto& [where, text] : c.saved) {
        size_t slash = where.find('/');
        EXPECT_EQ(Key(saved, where.substr(0, slash).c_str(), where.substr(slash + 1).c_str()), text) << where;
      }
    }
  }

  // The creation values of the parent, which a failed load leaves in force.
  void ExpectCreationLook(const TMainForm& p) {
    // The size is left out on purpose of this list of checks: a load that stops at the Window
    // colour has already set width and height, so the callers compare those themselves.
    EXPECT_EQ(p.Button->Caption(), "OK");
    EXPECT_EQ(p.GetFont(), ui::DefaultFormFont());
    EXPECT_EQ(p.GetColor(), ui::clBtnFace);
    EXPECT_EQ(p.SizeOption, 0);
    EXPECT_EQ(p.Increment, 1);
    EXPECT_FALSE(p.Leave);
    EXPECT_FALSE(p.ShuffleTimer->Enabled());
    EXPECT_EQ(p.ShuffleTimer->Interval(), 10000u);
    EXPECT_FALSE(p.AutoShuffleMenu->checked);
    EXPECT_FALSE(p.AutoShuffleTaskMenu->checked);
  }
};

TEST_F(Settings, WithoutAFileTheCreationValuesHoldAndTheFirstExitWritesThemAll) {
  TMainForm& p = Start();
  ExpectCreationLook(p);
  EXPECT_EQ(p.Width(), 50);
  EXPECT_EQ(p.Height(), 25);
  // Loading never creates the file.
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(files.writes, 0);
  // The run changed nothing, yet its end creates the file with all four sections, in the order of
  // kFresh.
  EXPECT_EQ(End(), kFresh);
  EXPECT_TRUE(desk.boxes.empty());
}

TEST_F(Settings, TheLoadReadsTheFileOnceAndASaveReplacesItOnce) {
  Start();
  // Eighteen keys are read, all from one reading of the file.
  EXPECT_EQ(files.reads, 1);
  files.reads = 0;
  // The twenty-one keys of a save are one read and one replacement of the
  // file, which holds what writing them one by one gives (kFresh).
  EXPECT_EQ(End(), kFresh);
  EXPECT_EQ(files.writes, 1);
  EXPECT_EQ(files.reads, 1);
  files.files[kIni] = kFresh;
  Start();
  files.writes = 0;
  EXPECT_EQ(End(), kFresh);
  EXPECT_EQ(files.writes, 1);
}

TEST_F(Settings, ValuesAreUsedAsReadAndWrittenBack) {
  RunCases({
      {"all keys",
       Ini("[Fonts]\nText=テスト\nName=Arial\nColor=255\nCharset=0\nPitch=2\nSize=14\nBold=1\nItalic=0\n"
           "Underline=1\nStrikeOut=0\n[Window]\nWidth=300\nHeight=90\nColor=65280\n[Options]\nSizeOption=1\n"
           "Increment=3\nShuffleTimer=1\nShuffleInterval=5000\nLeave=1\n"),
       [](platform::headless::Desktop&, TMainForm& p) {
         EXPECT_EQ(p.Button->Caption(), "テスト");
         ui::Font f = p.GetFont();
         EXPECT_EQ(f.name, "Arial");
         EXPECT_EQ(f.color, ui::clRed);
         EXPECT_EQ(f.charset, 0);
         EXPECT_EQ(f.pitch, ui::FontPitch::Fixed);
         EXPECT_EQ(f.size, 14);
         EXPECT_EQ(f.style, ui::fsBold | ui::fsUnderline);
         EXPECT_EQ(p.GetColor(), 0x00FF00u);
         EXPECT_EQ(p.Width(), 300);
         EXPECT_EQ(p.Height(), 90);
         EXPECT_EQ(p.SizeOption, 1);
         EXPECT_EQ(p.Increment, 3);
         EXPECT_TRUE(p.Leave);
         EXPECT_TRUE(p.ShuffleTimer->Enabled());
         EXPECT_EQ(p.ShuffleTimer->Interval(), 5000u);
       },
       {{"Fonts/Text", "\x83\x65\x83\x58\x83\x67"},
        {"Fonts/Bold", "1"},
        {"Window/Width", "300"},
        {"Window/Color", "65280"},
        {"Options/Leave", "1"}}},
      {"an empty Text gives an empty face",
       Ini("[Fonts]\nText=\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.Button->Caption(), ""); },
       {{"Fonts/Text", ""}}},
      {"Leave -1",
       Ini("[Options]\nLeave=-1\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_TRUE(p.Leave); },
       {{"Options/Leave", "1"}}},
      {"Leave $10",
       Ini("[Options]\nLeave=$10\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_TRUE(p.Leave); },
       {{"Options/Leave", "1"}}},
      {"Leave 0x10",
       Ini("[Options]\nLeave=0x10\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_TRUE(p.Leave); },
       {{"Options/Leave", "1"}}},
      {"Leave yes is no number",
       Ini("[Options]\nLeave=yes\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_FALSE(p.Leave); },
       {{"Options/Leave", "0"}}},
      {"ShuffleTimer 2",
       Ini("[Options]\nShuffleTimer=2\n"),
       [](platform::headless::Desktop&, TMainForm& p) {
         EXPECT_TRUE(p.ShuffleTimer->Enabled());
         EXPECT_TRUE(p.AutoShuffleMenu->checked);
         EXPECT_TRUE(p.AutoShuffleTaskMenu->checked);
       },
       {{"Options/ShuffleTimer", "1"}}},
      {"ShuffleInterval 0 never fires",
       Ini("[Options]\nShuffleTimer=1\nShuffleInterval=0\n"),
       [](platform::headless::Desktop& d, TMainForm& p) {
         EXPECT_TRUE(p.AutoShuffleMenu->checked);
         EXPECT_TRUE(p.AutoShuffleTaskMenu->checked);
         EXPECT_FALSE(d.TimerArmed(*p.ShuffleTimer));
         Pos before = PosOf(p);
         d.Advance(60000);
         EXPECT_EQ(PosOf(p), before);
       },
       {{"Options/ShuffleInterval", "0"}, {"Options/ShuffleTimer", "1"}}},
      {"SizeOption 7 fits like 0",
       Ini("[Window]\nWidth=300\n[Options]\nSizeOption=7\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.Width(), 50); },
       {{"Options/SizeOption", "7"}}},
      {"Increment 0 makes no clone",
       Ini("[Options]\nIncrement=0\n"),
       [](platform::headless::Desktop& d, TMainForm& p) {
         d.Click(p);
         EXPECT_EQ(p.CloneCount(), 0u);
       },
       {{"Options/Increment", "0"}}},
      {"Increment -3 makes no clone",
       Ini("[Options]\nIncrement=-3\n"),
       [](platform::headless::Desktop& d, TMainForm& p) {
         d.Click(p);
         EXPECT_EQ(p.CloneCount(), 0u);
       },
       {{"Options/Increment", "-3"}}},
      {"Window Color in decimal",
       Ini("[Window]\nColor=-2147483633\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.GetColor(), ui::clBtnFace); },
       {{"Window/Color", "-2147483633"}}},
      {"Window Color after $",
       Ini("[Window]\nColor=$8000000F\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.GetColor(), ui::clBtnFace); },
       {{"Window/Color", "-2147483633"}}},
      {"Window Color after 0x",
       Ini("[Window]\nColor=0x8000000f\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.GetColor(), ui::clBtnFace); },
       {{"Window/Color", "-2147483633"}}},
      {"Width 30 in fixed size",
       Ini("[Window]\nWidth=30\n[Options]\nSizeOption=1\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.Width(), 50); },
       {{"Window/Width", "50"}}},
      {"a Name longer than 31 bytes",
       Ini("[Fonts]\nName=アイウエオカキクケコサシスセソタチ\n"),
       [](platform::headless::Desktop&, TMainForm& p) {
         EXPECT_EQ(p.GetFont().name, "アイウエオカキクケコサシスセソ");
       },
       {{"Fonts/Name", Ansi().ToAnsi("アイウエオカキクケコサシスセソ")}}},
      {"an empty Name leaves the platform's face",
       Ini("[Fonts]\nName=\nSize=\n"),
       [](platform::headless::Desktop&, TMainForm& p) {
         EXPECT_EQ(p.GetFont().name, ui::Font{}.name);
         EXPECT_EQ(p.GetFont().size, 9);  // an empty integer is its default
       },
       {{"Fonts/Name", ui::Font{}.name}}},
      {"Pitch and Charset keep their low 8 bits",
       Ini("[Fonts]\nPitch=258\nCharset=384\n"),
       [](platform::headless::Desktop&, TMainForm& p) {
         EXPECT_EQ(p.GetFont().pitch, ui::FontPitch::Fixed);
         EXPECT_EQ(p.GetFont().charset, 128);
       },
       {{"Fonts/Pitch", "2"}, {"Fonts/Charset", "128"}}},
      {"numbers outside 32 bits are no numbers",
       Ini("[Window]\nWidth=4294967296\n[Options]\nIncrement=0x100000000\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.Increment, 1); },
       {{"Options/Increment", "1"}}},
      {"names ignore case, values lose blanks and quotes",
       Ini("[OPTIONS]\n  increment = \"4\" \n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.Increment, 4); },
       {{"Options/Increment", "4"}}},
      {"hand-edited Version, Updates and Product are reset",
       Ini("[Zorplin]\nVersion=9\nUpdates=today\nProduct=mine\n"),
       [](platform::headless::Desktop&, TMainForm&) {},
       {{"Zorplin/Version", ZORPLIN_VERSION},
        {"Zorplin/Updates", ZORPLIN_RELEASE_DATE},
        {"Zorplin/Product", "Morvak"}}},
  });
}

TEST_F(Settings, AFaceTextOver2047BytesComesBackCut) {
  // All characters here take one byte, so the cut falls exactly at the limit: 3000 bytes become
  // 2047.
  StartWith(Ini("[Fonts]\nText=" + std::string(3000, 'a') + "\n"));
  EXPECT_EQ(parent->Button->Caption(), std::string(2047, 'a'));
  // The cut counts the bytes of the file's code page and never halves a character.
  EXPECT_EQ(Key(End(), "Fonts", "Text"), std::string(2047, 'a'));
  StartWith(Ini("[Fonts]\nText=a" + [] {
    std::string s;
    for (int i = 0; i < 1100; ++i) s += "ア";
    return s;
  }() + "\n"));
  // One byte for the a and two for each of 1023 kana make exactly 2047. The same caption takes
  // 3070 bytes in UTF-8, so a limit counted in the caption's own encoding would cut it much
  // shorter and fail here.
  EXPECT_EQ(Ansi().ToAnsi(parent->Button->Caption()).size(), 2047u);
  EXPECT_TRUE(parent->Button->Caption().ends_with("ア"));
}

TEST_F(Settings, ABadColourStopsTheLoadWithTheConversionError) {
  struct Case {
    const char* what;
    const char* fonts;   // the Fonts Color line
    const char* window;  // the Window Color line
    const char* box;
    // Shows how far the load got. The Fonts colour is converted before the window size is applied,
    // the Window colour after it, so a bad Window colour leaves 300 by 90 in force and a bad Fonts
    // colour leaves 50 by 25.
    bool windowSizeInForce;
  };
  for (const Case& c : {
           Case{"Fonts Color that is a word", "Color=abc", "Color=255", "'abc' は数値ではありません", false},
           Case{"Fonts Color present and empty", "Color=", "Color=255", "'' は数値ではありません", false},
           Case{"Fonts Color 0x without digits", "Color=0x", "Color=255", "'0x' は数値ではありません", false},
           Case{"Window Color followed by text", "Color=255", "Color=12abc", "'12abc' は数値ではありません", true},
           Case{"Window Color with blanks inside quotes", "Color=255", "Color=\" 5\"", "' 5' は数値ではありません",
                true},
       }) {
    SCOPED_TRACE(c.what);
    // The other values given differ from the creation values, so a setting that took effect in
    // spite of the error shows up in ExpectCreationLook. Even with a good Fonts colour, the text
    // and font are not applied when the Window colour fails.
    TMainForm& p = StartWith(Ini(std::string("[Fonts]\nText=Hi\nName=Arial\n") + c.fonts +
                                 "\nSize=20\nBold=1\n[Window]\nWidth=300\nHeight=90\n" + c.window +
                                 "\n[Options]\nSizeOption=2\nIncrement=5\nShuffleTimer=1\nLeave=1\n"));
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, c.box);
    EXPECT_EQ(desk.boxes[0].caption, "Zorplin");
    ExpectCreationLook(p);
    EXPECT_EQ(p.Width(), c.windowSizeInForce ? 300 : 50);
    EXPECT_EQ(p.Height(), c.windowSizeInForce ? 90 : 25);
    // The rest of the creation handler did not run: the parent was not placed.
    EXPECT_EQ(PosOf(p), (Pos{0, 0}));
    // It runs normally: a press makes one clone.
    desk.Click(p);
    // One clone, not five: the Increment of 5 in the file was never reached.
    EXPECT_EQ(p.CloneCount(), 1u);
    // The save writes the colours in force, so the text that could not be converted is gone from
    // the file and the next run loads without a box.
    std::string saved = End();
    EXPECT_EQ(Key(saved, "Fonts", "Color"), "-2147483640");
    EXPECT_EQ(Key(saved, "Window", "Color"), "-2147483633");
    EXPECT_EQ(Key(saved, "Fonts", "Text"), "OK");
    // Without this the next case would find two boxes and stop at its check for exactly one.
    desk.boxes.clear();
  }
}

TEST_F(Settings, ClosingDuringTheBlinkSavesTheColoursTheBlinkRestores) {
  TMainForm& p = Start();
  // Neither colour is a creation value, so a save that wrote the defaults would fail as surely as
  // one that wrote the colours of the blink.
  const ui::Color face = ui::Rgb(10, 20, 30), text = ui::Rgb(200, 100, 50);
  p.SetColor(face);
  p.SetFontColor(text);
  MakeClones(1);
  desk.ChooseNext(kDetect);
  desk.Click(Clone(0), ui::MouseButton::Right, ui::ssShift);
  desk.Pump();
  // Mid-blink, on each of the two phases.
  for (uint32_t ms : {150u, 150u}) {
    // The two steps of 150 ms add up, and the run is still blinking after each. The check against
    // the face colour proves that the button shows something else at that moment, without which
    // the saved values would prove nothing.
    desk.Advance(ms);
    ASSERT_TRUE(desk.TimerArmed(*p.BlinkTimer));
    ASSERT_NE(p.Button->GetColor(), face);
  }
  Choose(p, kCloseAll);
  std::string saved = End();
  // Colours are unsigned in the program but are stored as signed 32-bit decimal numbers, hence the
  // cast.
  EXPECT_EQ(Key(saved, "Window", "Color"), ui::IntToStr(static_cast<int32_t>(face)));
  EXPECT_EQ(Key(saved, "Fonts", "Color"), ui::IntToStr(static_cast<int32_t>(text)));
}

TEST_F(Settings, ASaveThatCannotBeWrittenLeavesTheFileAsItWasWithOneBox) {
  // The file has some of the keys a save writes and lacks others. Both a replaced value and an
  // added line would make it differ, so the comparison at the end catches a save that got part of
  // the way.
  const std::string old =
      Ini("[Zorplin]\nVersion=old\nUpdates=old\nProduct=old\n[Fonts]\nText=old\nName=old\nColor=255\nCharset=1\n"
          "[Window]\nWidth=70\n");
  files.files[kIni] = old;
  Start();
  // Every value differs from the file's now.
  parent->Button->SetCaption("new");
  ui::Font f = parent->GetFont();
  f.name = "NewFace";
  parent->SetFont(f);
  parent->SetWidth(77);
  // No more writes are allowed from here on. The load is over by now, so it is the save in End
  // that is refused, and it must report this with one box for the whole file, not one for each
  // key.
  files.writesLeft = 0;
  EXPECT_EQ(End(), old);
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, std::string(kIni) + " に書き込めません");
}

// UTF-16 with its byte order mark, as the profile functions read and write
// it: the same run on the same text in UTF-8 leaves the same text, nothing of
// another encoding is mixed in, and a character the code page lacks stays.
TEST_F(Settings, AUtf16FileIsReadAndWrittenInUtf16) {
  // The last two characters of Text are not in code page 932. The second lies above U+FFFF and
  // takes two UTF-16 units, so it also tests that a pair is treated as one character.
  const std::u16string text = u"[Options]\r\nIncrement=4\r\n[Fonts]\r\nText=テスト☃𝄞\r\n";
  auto utf16 = [](const std::u16string& t, bool big) {
    std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : t) {
      char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  auto utf8 = [](const std::u16string& t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
      char32_t c = t[i];
      // A high surrogate takes the next unit with it. For D834 DD1E this gives 0x10000 + (0x34 <<
      // 10) + 0x11E = 0x1D11E. The increment of i keeps the low half from being encoded again, and
      // the input must not end in a lone high surrogate.
      if (c >= 0xD800 && c < 0xDC00) c = 0x10000 + ((c - 0xD800) << 10) + (t[++i] - 0xDC00);
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
      } else if (c < 0x10000) {
        out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
      } else {
        out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
      }
    }
    return out;
  };
  // Strictly: every unit of the file, surrogates in pairs.
  auto units = [](const std::string& file, bool big) {
    std::u16string t;
    // Starts at 2 to skip the byte order mark. The bytes go through unsigned char, because a
    // negative char would be sign-extended and spoil the other half of the unit.
    for (size_t i = 2; i + 1 < file.size(); i += 2) {
      auto b = [&](size_t k) { return static_cast<char16_t>(static_cast<unsigned char>(file[k])); };
      t += big ? static_cast<char16_t>(b(i) << 8 | b(i + 1)) : static_cast<char16_t>(b(i + 1) << 8 | b(i));
    }
    return t;
  };

  StartWith("\xEF\xBB\xBF" + utf8(text));
  // This run gives the reference for both byte orders. Its first three bytes are the UTF-8 mark,
  // which units also leaves out of the text it returns.
  const std::string inUtf8 = End().substr(3);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big endian" : "little endian");
    TMainForm& p = StartWith(utf16(text, big));
    EXPECT_EQ(p.Increment, 4);
    // The face goes through the code page, so each of the two characters it lacks shows as one
    // question mark, while the file keeps the characters themselves, as the search below confirms.
    EXPECT_EQ(p.Button->Caption(), "テスト??");
    std::string saved = End();
    EXPECT_TRUE(desk.boxes.empty());
    ASSERT_EQ(saved.size() % 2, 0u);
    EXPECT_EQ(saved.substr(0, 2), big ? "\xFE\xFF" : "\xFF\xFE");
    std::u16string back = units(saved, big);
    // Encoding the units again must give the saved bytes exactly. This shows that the mark is
    // still there once, in the right order, and that units dropped nothing on the way.
    EXPECT_EQ(utf16(back, big), saved);
    EXPECT_EQ(utf8(back), inUtf8);
    EXPECT_NE(back.find(u"\r\nText=テスト☃𝄞\r\nName=ＭＳ Ｐゴシック\r\n"), std::u16string::npos);
  }
  // Files whose encoding a write cannot keep: read as far as they can be, but
  // never written in another encoding.
  auto utf32 = [](const std::string& ascii, bool big) {
    // The length is given because the NUL bytes would otherwise end the literal early. The
    // little-endian mark begins with FF FE, the whole mark of UTF-16, so it takes the two zero
    // bytes to tell them apart.
    std::string out = big ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
    for (char c : ascii) out += big ? std::string{'\0', '\0', '\0', c} : std::string{c, '\0', '\0', '\0'};
    return out;
  };
  // The third value is the Increment the run sees. The file with an odd byte at its end can still
  // be read and gives 4; from the UTF-32 files no key is found, so the creation value 1 holds.
  for (const auto& [what, file, increment] : std::vector<std::tuple<const char*, std::string, int>>{
           {"half a unit at the end", utf16(text, false) + "x", 4},
           {"UTF-32LE", utf32("[Options]\r\nIncrement=4\r\n", false), 1},
           {"UTF-32BE", utf32("[Options]\r\nIncrement=4\r\n", true), 1},
       }) {
    SCOPED_TRACE(what);
    desk.boxes.clear();
    StartWith(file);
    EXPECT_EQ(parent->Increment, increment);
    // The refusal is for the file as a whole: not a byte is changed, although the save had keys to
    // add.
    EXPECT_EQ(End(), file);
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, std::string(kIni) + " に書き込めません");
  }
}

TEST_F(Settings, AValueReadAndNotChangedIsWrittenBackAsItsBytes) {
  struct Case {
    const char* what;
    std::string file;
    const char* caption;  // what the face shows
    std::string line;     // the Text line after a run that changed nothing
  };
  for (const Case& c : {
           // 83 0D is a pair: the line ends at the LF.
           Case{"a lead byte before the CR", "[Fonts]\r\nText=AB\x83\r\nName=Arial\r\n", "AB\uFFFD", "Text=AB\x83\r\n"},
           Case{"bytes that are no characters", "[Fonts]\r\nText=\x80\xA0\xFD!\r\nName=Arial\r\n",
                "\uFFFD\uFFFD\uFFFD!", "Text=\x80\xA0\xFD!\r\n"},
           // A NUL keeps the lone lead byte from pairing with the line break.
           Case{"a lead byte before a NUL", std::string("[Fonts]\r\nText=AB\x83\0x\r\nName=Arial\r\n", 34), "AB\uFFFD",
                std::string("Text=AB\x83\0x\r\n", 12)},
           Case{"quotes and the blanks inside them", "[Fonts]\r\nText= \"  hi  \" \r\nName=Arial\r\n", "  hi  ",
                "Text= \"  hi  \" \r\n"},
           Case{"a UTF-8 character the code page lacks", "\xEF\xBB\xBF[Fonts]\r\nText=☃\r\nName=Arial\r\n", "?",
                "Text=☃\r\n"},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StartWith(c.file).Button->Caption(), c.caption);
    std::string saved = End();
    EXPECT_NE(saved.find("\r\n" + c.line + "Name=Arial\r\n"), std::string::npos) << saved;
    EXPECT_EQ(Key(saved, "Fonts", "Name"), "Arial");
    // A value the program changed is its own, in the file's encoding.
    StartWith(c.file).Button->SetCaption(std::string(c.caption) + "!");
    EXPECT_EQ(Key(End(), "Fonts", "Text"), Ansi().ToAnsi(std::string(c.caption) + "!"));
  }
  EXPECT_TRUE(desk.boxes.empty());
}

TEST_F(Settings, LinesTheProgramDoesNotOwnSurviveByteForByte) {
  // LF line ends, a lower-case section and key, bytes that are no characters,
  // a blank line, a comment and a last line without a line break.
  std::string file =
      "; made by hand\n[Zorplin]\nVersion=9.99\n\n[fonts]\n text = Hi \nUnknown=\x80\xff\x85\x40\n[Extra]\nKey=1";
  StartWith(file);
  EXPECT_EQ(parent->Button->Caption(), "Hi");
  std::string want = "; made by hand\n[Zorplin]\nVersion=" ZORPLIN_VERSION "\nUpdates=" ZORPLIN_RELEASE_DATE
                     "\nProduct=Morvak\n\n[fonts]\n text = Hi \n"
                     "Unknown=\x80\xff\x85\x40\n" +
                     Ansi().ToAnsi("Name=ＭＳ Ｐゴシック\n") +
                     "Color=-2147483640\nCharset=128\nPitch=0\nSize=9\nBold=0\nItalic=0\nUnderline=0\nStrikeOut=0\n"
                     "[Extra]\nKey=1\n[Window]\nWidth=50\nHeight=25\nColor=-2147483633\n"
                     "[Options]\nSizeOption=0\nIncrement=1\nShuffleTimer=0\nShuffleInterval=10000\nLeave=0\n";
  EXPECT_EQ(End(), want);
}

TEST_F(Settings, EveryKeyReadsBackWhatWasWrittenAndASecondRunChangesNothing) {
  struct Case {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::string value;  // what the key reads after the first run
    std::string part;   // what the file then holds
  };
  for (const Case& c : {
           // The lead byte 98 takes the CR for its pair; the name is "Text" up to its NUL.
           Case{"a key line without '=' ending in a lead byte and CR LF", "[Fonts]\r\nText\0\x98\r\n"s, "Fonts", "Text",
                "OK", "[Fonts]\r\nText=OK\r\n"},
           Case{"the same as the file's last line, with no line break", "[Zorplin]\nVersion\0\x8e"s, "Zorplin",
                "Version", ZORPLIN_VERSION,
                "[Zorplin]\nVersion=" ZORPLIN_VERSION "\nUpdates=" ZORPLIN_RELEASE_DATE "\n"},
           Case{"a value ending in a lead byte and CR LF", "[Options]\r\nIncrement=\x98\r\n", "Options", "Increment",
                "1", "[Options]\r\nIncrement=1\r\n"},
           Case{"a lead byte that took an LF", "[Options]\nLeave=\x98\n\n", "Options", "Leave", "0",
                "[Options]\nLeave=0\n\n"},
       }) {
    SCOPED_TRACE(c.what);
    StartWith(c.file);
    std::string saved = End();
    EXPECT_EQ(Key(saved, c.section, c.key), c.value);
    EXPECT_NE(saved.find(c.part), std::string::npos) << ::testing::PrintToString(saved);
    StartWith(saved);
    EXPECT_EQ(End(), saved);
  }
  // A face text that a read would trim or unquote is written in quotes.
  for (const char* text : {"  hi  ", "hi ", "\tx", "\"q\"", "'q'", "\"", "\"\"", "'", "", "a\"b\"", "\"\x1a"}) {
    SCOPED_TRACE(text);
    Start();
    parent->Button->SetCaption(text);
    std::string saved = End();
    EXPECT_EQ(Key(saved, "Fonts", "Text"), text);
    EXPECT_EQ(StartWith(saved).Button->Caption(), text);
    EXPECT_EQ(Key(End(), "Fonts", "Text"), text);
  }
  EXPECT_TRUE(desk.boxes.empty());
}

TEST_F(Settings, FilesTheFuzzerFoundAreWrittenSoundly) {
  // Each is also in tests/fuzz/seeds. "part" is what the first save must hold.
  struct Case {
    const char* what;
    std::string file;
    std::string part;
  };
  for (
      const Case& c : {
          Case{"a bad colour after a width: the next run fits it",
               "; min \x22"
               "7483640\x0d\x0aSize=9\x0d\x0a[Window]\x0d\x0aWidth=25\x0d\x0a"
               "Color=$800000 O{ffleInterval\x9b-1"s,
               "[Window]\r\nWidth=25\r\n"},
          Case{
              "a key added before a blank LF line in a file of CRs",
              "; min \xef\xbb\xbf[Fonts]\x0dText=\xe3\x83\x86\x10r\x10n\x0d[Window]\x0d"
              "Color=\x22"
              "a b/\x00\x00]\x00\x00\x00\x00\x00\x82l\x82r\x0a\x0a[Extra]e\x0a[fonts]\x0a ton,s ]\x0aShuffleTimer=2\x0aShuffleIfterval=-0"s,
              "Height=25\r\n\n[Extra]"},
          Case{
              "a lead byte took a CR inside the last line",
              "[\xbb\xbf[Foots]\xff\x00\x00\x00\x00\x00\x00\x00\x0dst\x10\x00]!!!!!s\x10n\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\x0d\xac\xf0"s,
              "\xe1\r\xac\xf0\0\r[Zorplin]\r"s},
          Case{"a lead byte took the last LF",
               "[Zorpli\x95n]\x0d\x0aVersion=3.11\x0d\x0a[Fonts]\x0d\x0aText=O\xd7\x0d\x0a"
               "Color=\xc8"
               "214ns]\x0a\x0dLeave=0\x92\xce\xcf\xf2\x0a"s,
               "Leave=0\x92\xce\xcf\xf2\n\r\nName="},
          Case{"a lead byte took the LF of the line of a key",
               "[Zorplin]\x0d\x0aVersion=3.1\x00\xff\xef\x00onts]\xf5\xf5\xf5\xf5\xf5\x0a\x0a "
               "\x87\x87\x87\x87\x87\x87\x87t\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
               "0[\x0d\x0a"
               "Foots]\xff\x00"
               "1\x0d\x0a[Fonts]\x0d\x0aText=OK\x0d\x0a"
               "Colwr=-214n=0x10[\x0d\x0a"
               "Foots]\xff\xff\xff\xff\xff\xff\xff\x1d\x86"s,
               "[Zorplin]\r\nVersion=3.11\n\n \x87"},
          Case{"a face name of more than 31 bytes that are no characters",
               "[Zorplinnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn; mine\x0a[fonts]\x0a text = \x22"
               "a b\x22 \x0aName=\x97z\x82l\xffnnnnnnnnnnnnnnnnnnnnnn\xff\xff\xff\xff\xff"s,
               " text = \"a b\" \nName=\x97z\x82l?nnnnnnnnnnnnnnnnnnnnnn????\n"},
      }) {
    SCOPED_TRACE(c.what);
    StartWith(c.file);
    std::string saved = End();
    EXPECT_NE(saved.find(c.part), std::string::npos) << ::testing::PrintToString(saved);
    EXPECT_EQ(Key(saved, "Zorplin", "Version"), ZORPLIN_VERSION);
    StartWith(saved);
    std::string second = End();
    StartWith(second);
    EXPECT_EQ(End(), second);
  }
}

TEST_F(Settings, AFaceTextWithLineBreaksComesBackWholeAndAddsNoLine) {
  Start();
  parent->Button->SetCaption("上\r\n下\n[Window]\r\nWidth=999");
  std::string saved = End();
  // Four section lines and twenty-one keys make 25 line ends, the same as in kFresh. The breaks
  // inside the caption must therefore be stored in some other form; written as they are, they
  // would add lines and a second Window section.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 25);
  EXPECT_EQ(Key(saved, "Window", "Width"), "50");
  Start();
  EXPECT_EQ(parent->Button->Caption(), "上\r\n下\n[Window]\r\nWidth=999");
  // A file of an earlier version, which stored no line break, reads as before.
  End();
  StartWith(Ini("[Fonts]\nText=a\\nb $10\n"));
  // The backslash and the n stay two characters. The form in which line breaks are stored must not
  // be mistaken for text like this.
  EXPECT_EQ(parent->Button->Caption(), "a\\nb $10");
}

TEST_F(Settings, NoValueInTheFileCanHurtTheProgram) {
  // The fixed seed makes the garbage the same in each run, since the standard defines the numbers
  // this engine gives. A failure can therefore be repeated.
  std::mt19937 random(1);
  std::string garbage(65536, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  RunCases({
      {"a width of 2,000,000,000",
       Ini("[Window]\nWidth=2000000000\n[Options]\nSizeOption=1\n"),
       [](platform::headless::Desktop& d, TMainForm& p) {
         EXPECT_EQ(p.Width(), 2000000000);
         // The width is not limited on its way: the form and its native window both take the two
         // thousand million.
         EXPECT_EQ(d.Window(p)->width, 2000000000);
       },
       {{"Window/Width", "2000000000"}}},
      {"a font size of -2147483648",
       Ini("[Fonts]\nSize=-2147483648\n"),
       [](platform::headless::Desktop&, TMainForm& p) {
         // This value has no positive counterpart in 32 bits, so code that negates a font size
         // needs care with it. The form must still come out at least 50 wide.
         EXPECT_EQ(p.GetFont().size, INT32_MIN);
         EXPECT_GE(p.Width(), 50);
       },
       {{"Fonts/Size", "-2147483648"}}},
      {"an interval of -1",
       Ini("[Options]\nShuffleTimer=1\nShuffleInterval=-1\n"),
       [](platform::headless::Desktop& d, TMainForm& p) {
         // The interval is unsigned, so -1 becomes the largest value, about 49.7 days in
         // milliseconds. Advancing 100 seconds comes nowhere near it, and the form stays put.
         EXPECT_EQ(p.ShuffleTimer->Interval(), 4294967295u);
         Pos before = PosOf(p);
         d.Advance(100000);
         EXPECT_EQ(PosOf(p), before);
       },
       {{"Options/ShuffleInterval", "-1"}}},
      {"a face text of 1 MB",
       Ini("[Fonts]\nText=" + std::string(1 << 20, 'x') + "\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.Button->Caption().size(), 2047u); },
       {{"Fonts/Text", std::string(2047, 'x')}}},
      {"a face name of 1 MB",
       Ini("[Fonts]\nName=" + std::string(1 << 20, 'n') + "\n"),
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.GetFont().name, std::string(31, 'n')); },
       {{"Fonts/Name", std::string(31, 'n')}}},
      {"a file of binary garbage",
       garbage,
       [](platform::headless::Desktop&, TMainForm& p) { EXPECT_EQ(p.Button->Caption(), "OK"); },
       {{"Fonts/Text", "OK"}, {"Fonts/Color", "-2147483640"}, {"Options/Leave", "0"}}},
  });
  // The garbage itself is kept, and the keys follow it.
  StartWith(garbage);
  // Nothing in the garbage may be taken for a line to rewrite, so it must come back unchanged as
  // the start of the file.
  EXPECT_TRUE(End().starts_with(garbage));
}

TEST_F(Settings, AFileThatIsAFolderGivesTheDefaultsAndCannotBeWritten) {
  // The load treats a path it cannot read like a missing file and stays silent. The box comes at
  // the end, from the save.
  files.unreadable[kIni] = true;
  ExpectCreationLook(Start());
  EXPECT_TRUE(desk.boxes.empty());
  End();
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, std::string(kIni) + " に書き込めません");
}

TEST_F(Settings, OnTheDiskBesideTheExecutable) {
  TempFolder dir("zorplin-settings-");
  {
    system.files = &HostSystem().Files();
    Spit(dir / "zorplin.ini",
         Ini("[Fonts]\nText=テスト\n[Options]\nSizeOption=1\n[Window]\nWidth=30\n[Options]\nLeave=0x10\n"));
    NewApplication({(dir / "zorplin").string()});
    TMainForm& p = Start();
    EXPECT_EQ(p.IniFileName, (dir / "zorplin.ini").string());
    EXPECT_EQ(p.Button->Caption(), "テスト");
    EXPECT_EQ(p.Width(), 50);
    EXPECT_TRUE(p.Leave == false);  // Leave sits in the second Options section
    app.reset();
    // Keys go into the sections where they stand (the first of a name), new
    // sections to the end; the second Options section is left alone.
    EXPECT_EQ(Slurp(dir / "zorplin.ini"),
              Ini("[Fonts]\nText=テスト\nName=ＭＳ Ｐゴシック\nColor=-2147483640\nCharset=128\nPitch=0\n"
                  "Size=9\nBold=0\nItalic=0\nUnderline=0\nStrikeOut=0\n[Options]\nSizeOption=1\n"
                  "Increment=1\nShuffleTimer=0\nShuffleInterval=10000\nLeave=0\n[Window]\nWidth=50\n"
                  "Height=25\nColor=-2147483633\n[Options]\nLeave=0x10\n"
                  "[Zorplin]\nVersion=" ZORPLIN_VERSION "\nUpdates=" ZORPLIN_RELEASE_DATE "\nProduct=Morvak\n"));
  }
  system.files = &files;
  SetUp();
}

// A file past the bound is not loaded: one box names it and says that the
// run's changes stay out of it, the program runs on its defaults, and at the
// end the file is as it was, in memory and on the disk of either build. A
// file at the bound is read and written as any other.
TEST_F(Settings, AFileTooLargeToLoadIsNamedInABoxAndLeftAsItIs) {
  constexpr size_t kMax = ui::FileStore::kMaxBytes;
  auto sized = [](size_t n) {
    std::string f = Ini("[Options]\nIncrement=4\n[Fonts]\nText=big\n[Notes]\n");
    const std::string line = ";" + std::string(1021, '-') + "\r\n";
    while (f.size() < n) f.append(line, 0, std::min(line.size(), n - f.size()));
    return f;
  };
  auto tooLarge = [](const std::string& path) {
    return path + " は 32 MB を超えるため読み込めません。今回の変更はこのファイルに保存されません。";
  };
  {
    SCOPED_TRACE("at the bound");
    TMainForm& p = StartWith(sized(kMax));
    EXPECT_EQ(p.Increment, 4);
    EXPECT_TRUE(desk.boxes.empty());
    p.Button->SetCaption("new");
    std::string saved = End();
    EXPECT_EQ(Key(saved, "Fonts", "Text"), "new");
    EXPECT_TRUE(desk.boxes.empty());
  }
  {
    SCOPED_TRACE("one byte past it, in memory");
    const std::string big = sized(kMax + 1);
    files.writes = 0;
    ExpectCreationLook(StartWith(big));
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, tooLarge(kIni));
    parent->Button->SetCaption("new");
    parent->Increment = 9;
    EXPECT_TRUE(End() == big);
    EXPECT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(files.writes, 0);
  }
  {
    SCOPED_TRACE("one byte past it, on the disk");
    desk.boxes.clear();
    TempFolder dir("zorplin-settings-");
    const std::string ini = (dir / "zorplin.ini").string(), big = sized(kMax + 1);
    Spit(ini, big);
    system.files = &HostSystem().Files();
    NewApplication({(dir / "zorplin").string()});
    ExpectCreationLook(Start());
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, tooLarge(ini));
    parent->Button->SetCaption("new");
    app.reset();
    EXPECT_EQ(desk.boxes.size(), 1u);
    EXPECT_TRUE(Slurp(ini) == big);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    system.files = &files;
    SetUp();
  }
}

// Memory that runs out while the file is read at the start, read at the end
// or written: the box says what could not be done with which file, and the
// file stays as it was (a load that failed keeps the save from it).
TEST_F(Settings, OutOfMemoryNamesTheFileAndLosesNothing) {
  struct Case {
    const char* what;
    bool atStart, reading;
    std::string box;
  };
  const std::string old = Ini("[Options]\nIncrement=4\n[Fonts]\nText=old\n");
  for (const Case& c : {
           Case{"reading at the start", true, true,
                std::string(kIni) +
                    " を読み込めません（メモリが足りません）。今回の変更はこのファイルに保存されません。"},
           Case{"reading at the end", false, true, std::string(kIni) + " に書き込めません"},
           Case{"writing at the end", false, false, std::string(kIni) + " に書き込めません"},
       }) {
    SCOPED_TRACE(c.what);
    desk.boxes.clear();
    files.writes = 0;
    files.readsRunOutOfMemory = c.atStart;
    TMainForm& p = StartWith(old);
    files.readsRunOutOfMemory = false;
    if (c.atStart) {
      ExpectCreationLook(p);
      ASSERT_EQ(desk.boxes.size(), 1u);
      EXPECT_EQ(desk.boxes[0].text, c.box);
    } else {
      EXPECT_EQ(p.Increment, 4);
      EXPECT_TRUE(desk.boxes.empty());
      (c.reading ? files.readsRunOutOfMemory : files.replacesRunOutOfMemory) = true;
    }
    p.Button->SetCaption("new");
    EXPECT_EQ(End(), old);
    files.readsRunOutOfMemory = files.replacesRunOutOfMemory = false;
    EXPECT_EQ(files.writes, 0);
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, c.box);
  }
}

#ifndef _WIN32
// FIFOs and the owner-write bit are the POSIX file system's.
TEST_F(Settings, OnTheDiskAFileThatMustNotBeReplacedIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    int increment;  // what the run reads
  };
  TempFolder dir("zorplin-settings-");
  system.files = &HostSystem().Files();
  const std::string ini = (dir / "zorplin.ini").string();
  for (const Case& c : {
           Case{"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, 1},
           Case{"a read-only file",
                [](const std::string& path) {
                  Spit(path, Ini("[Options]\nIncrement=4\n"));
                  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
                },
                4},
       }) {
    SCOPED_TRACE(c.what);
    desk.boxes.clear();
    c.make(ini);
    struct stat before {};
    ASSERT_EQ(::stat(ini.c_str(), &before), 0);
    NewApplication({(dir / "zorplin").string()});
    EXPECT_EQ(Start().Increment, c.increment);
    EXPECT_TRUE(desk.boxes.empty());
    app.reset();
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, ini + " に書き込めません");
    struct stat after {};
    ASSERT_EQ(::stat(ini.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    if (S_ISREG(after.st_mode)) {
      EXPECT_EQ(Slurp(ini), Ini("[Options]\nIncrement=4\n"));
    }
    ::unlink(ini.c_str());
    SetUp();
  }
  system.files = &files;
  SetUp();
}

// Another user's folder in a sticky folder anyone may write (XDG_CONFIG_HOME
// set to one, say), holding a link to a file of root's: the program neither
// takes its settings from that file nor writes them there, and says so with
// the box of a failed save.
TEST_F(Settings, OnTheDiskAnotherUsersFolderInAStickyFolderIsNotGoneThrough) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the folder to another user";
  TempFolder root("zorplin-settings-");
  const std::filesystem::path shared = root / "shared", folder = shared / "zorplin", secret = root / "secret";
  std::filesystem::create_directories(folder);
  Spit(secret, Ini("[Options]\nIncrement=4\n"));
  std::filesystem::create_symlink(secret, folder / "zorplin.ini");
  ASSERT_EQ(::lchown((folder / "zorplin.ini").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  system.files = &HostSystem().Files();
  NewApplication({(folder / "zorplin").string()});
  EXPECT_EQ(Start().Increment, 1);
  EXPECT_TRUE(desk.boxes.empty());
  app.reset();
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, (folder / "zorplin.ini").string() + " に書き込めません");
  EXPECT_EQ(Slurp(secret), Ini("[Options]\nIncrement=4\n"));
  system.files = &files;
  SetUp();
}
#endif

}  // namespace
}  // namespace zorplin::testing
