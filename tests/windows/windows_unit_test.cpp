// What only the Windows build does: its command line, its name rules, its
// conversions between UTF-8 and UTF-16, and which keys are Alt chords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/names.h"
#include "platform/platform.h"
#include "platform/windows/internal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

using Args = std::vector<std::string>;

TEST(CommandLine, SplitAsTheCRuntimeSplitsIt) {
    struct { const wchar_t* line; Args args; } cases[] = {
        {L"tolvex", {"tolvex"}},
        {L"tolvex  a\tb ", {"tolvex", "a", "b"}},
        {L"tolvex \"my pack.mox\" \"out dir\\\\\"", {"tolvex", "my pack.mox", "out dir\\"}},
        {L"tolvex C:\\packs\\a.mox out\\", {"tolvex", "C:\\packs\\a.mox", "out\\"}},
        {L"tolvex a\\\\\\\"b c\\\\\"d e\"", {"tolvex", "a\\\"b", "c\\d e"}},
        {L"tolvex \"\" x", {"tolvex", "", "x"}},
        {L"tolvex \"a\"\"b\" c", {"tolvex", "a\"b", "c"}},
        {L"tolvex ab\"c d\"ef", {"tolvex", "abc def"}},
        {L"tolvex *.mox ?", {"tolvex", "*.mox", "?"}},  // no wildcard is expanded
        {L"\"C:\\Program Files\\tolvex.exe\" p.mox", {"C:\\Program Files\\tolvex.exe", "p.mox"}},
        {L"C:\\bin\\\"x y\".exe p", {"C:\\bin\\x y.exe", "p"}},
        {L"tolvex \"unclosed quote", {"tolvex", "unclosed quote"}},
        {L"tolvex pa\u00F1o.mox \u6F22", {"tolvex", "pa\u00F1o.mox", "\u6F22"}},
    };
    for (auto& c : cases)
        EXPECT_EQ(win_split_command_line(c.line), c.args) << std::string(c.line, c.line + wcslen(c.line));
}

TEST(Text, Utf16AndUtf8BothWaysAndLoneSurrogatesKept) {
    std::wstring w = L"a\u00F1\u2554\U0001F600";
    w += static_cast<wchar_t>(0xD800);  // a lone surrogate, allowed in a name
    w += L"z";
    std::string u = win_utf8(w.data(), w.size());
    EXPECT_EQ(u, "a\u00F1\u2554\U0001F600\xED\xA0\x80z");
    EXPECT_EQ(win_wide(u.data(), u.size()), w);
    std::string bad = "x\xFF\xC3(";
    EXPECT_EQ(win_wide(bad.data(), bad.size()), L"x\uFFFD\uFFFD(");
}

TEST(Paths, FileCallsGetAbsolutePathsWithoutTheLengthLimit) {
    struct { const char* path; const wchar_t* system; } cases[] = {
        {"C:\\packs\\a.mox", L"\\\\?\\C:\\packs\\a.mox"},
        {"C:/packs/./old/../a.mox", L"\\\\?\\C:\\packs\\a.mox"},
        {"\\\\server\\share\\a.mox", L"\\\\?\\UNC\\server\\share\\a.mox"},
        {"\\\\?\\C:\\x\\y", L"\\\\?\\C:\\x\\y"},  // the system's own form stays
        {"\\\\.\\COM1", L"\\\\.\\COM1"},
        {"C:\\out\\NAME. ", L"\\\\?\\C:\\out\\NAME"},
        {"C:\\d\u00E9\\\u2554.TXT", L"\\\\?\\C:\\d\u00E9\\\u2554.TXT"},
        {"", L""},
    };
    for (auto& c : cases)
        EXPECT_EQ(win_system_path(c.path), c.system) << c.path;
    std::wstring here = win_system_path("out\\A.TXT");
    EXPECT_EQ(here.compare(0, 4, L"\\\\?\\"), 0);
    EXPECT_EQ(here.substr(here.size() - 10), L"\\out\\A.TXT");
    std::string deep(300, 'd');
    EXPECT_EQ(win_system_path("C:\\" + deep + "\\f"), L"\\\\?\\C:\\" + std::wstring(300, L'd') + L"\\f");
}

// The four name rules: the base name after the last "\", "/" or ":",
// forbidden characters as "_", trailing dots and blanks dropped, and the
// names of devices given "_" after the device's part, and a name of dots
// and blanks alone made "_"; only "", "." and "..", which no file can have
// on any system, are refused.
TEST(WindowsNames, BaseNamesAreMendedOrRefused) {
    struct { const char* stored; const char* name; bool usable; } cases[] = {
        {"C:README.TXT", "README.TXT", true},
        {"C:\\WINDOWS\\WIN.INI", "WIN.INI", true},
        {"FILE.TXT:stream", "stream", true},
        {"D:", "", false},
        {"a/b\\c:d", "d", true},
        {"WHAT?.TXT", "WHAT_.TXT", true},
        {"\"Q\"*<>|.BIN", "_Q_____.BIN", true},
        {"README.", "README", true},
        {"NAME. . ", "NAME", true},
        {"  LEAD", "  LEAD", true},
        {"...", "_", true},
        {". .", "_", true},
        {" . ", "_", true},
        {"..", "..", false},
        {"X\\.", ".", false},
        {"DIR\\", "", false},
        {"CON", "CON_", true},
        {"con", "con_", true},
        {"Nul.txt", "Nul_.txt", true},
        {"AUX .TXT", "AUX_ .TXT", true},
        {"PRN.tar.gz", "PRN_.tar.gz", true},
        {"COM1", "COM1_", true},
        {"com1.bas", "com1_.bas", true},
        {"AUX.", "AUX_", true},
        {"lpt9.doc", "lpt9_.doc", true},
        {"COM0", "COM0_", true},
        {"COM\xFD", "COM\u00B2_", true},  // the superscript two of code page 437
        {"CONIN$", "CONIN$_", true},
        {"conout$.x", "conout$_.x", true},
        {"CONSOLE", "CONSOLE", true},
        {"COM10", "COM10", true},
        {"LPT", "LPT", true},
        {"NULL.TXT", "NULL.TXT", true},
        {"XCON", "XCON", true},
        {"CON_", "CON_", true},
        {"A\xA5O.TXT", "A\u00D1O.TXT", true},
    };
    for (auto& c : cases) {
        std::string name = plat_file_name(file_name_of(base_name(c.stored)));
        EXPECT_EQ(name, c.name) << c.stored;
        EXPECT_EQ(plat_name_usable(name), c.usable) << c.stored;
    }
}

// The messages name a file as made where the rules changed its name, and
// as stored where they did not; no name of 255 UTF-16 units or fewer is
// too long, and a stored name has at most 128.
TEST(WindowsNames, MessagesNameTheFileAsMade) {
    struct { const char* base; const char* shown; } cases[] = {
        {"WHAT?.TXT", "WHAT_.TXT"}, {"AUX.TXT", "AUX_.TXT"}, {"...", "_"},
        {"README. .", "README"}, {"A\xA5O.TXT", "A\xA5O.TXT"}, {"PLAIN.TXT", "PLAIN.TXT"},
        {"..", ".."},
    };
    for (auto& c : cases) {
        std::string shown;
        file_name_here(std::string("DIR\\") + c.base, &shown);
        EXPECT_EQ(shown, c.shown) << c.base;
    }
    std::string block;
    for (int i = 0; i < 255; i++)
        block += "\u2588";
    EXPECT_TRUE(plat_name_fits("", block));
    EXPECT_FALSE(plat_name_fits("", block + "x"));
    EXPECT_TRUE(plat_name_fits("", std::string(253, 'a') + "\U0001F600"));
    EXPECT_FALSE(plat_name_fits("", std::string(254, 'a') + "\U0001F600"));
}

// "/?" asks for help, as in cmd; "-?" and "/h" are no such thing.
TEST(WindowsCommandLine, SlashQuestionMarkIsHelp) {
    EXPECT_TRUE(plat_is_help_switch("/?"));
    for (const char* a : {"-?", "/h", "/??", "?", "/"})
        EXPECT_FALSE(plat_is_help_switch(a)) << a;
}

TEST(WindowsNames, DestinationsEndInEitherSlash) {
    EXPECT_EQ(plat_dir_separator(), '\\');
    EXPECT_TRUE(plat_is_dir_separator('\\'));
    EXPECT_TRUE(plat_is_dir_separator('/'));
    EXPECT_FALSE(plat_is_dir_separator(':'));
}

// A key typed with Alt answers nothing; AltGr (the right Alt with Ctrl),
// Shift and the lock keys leave a key as it is.
TEST(Keys, AltHeldUnlessItIsAltGr) {
    struct { unsigned long state; bool alt; } cases[] = {
        {0, false},
        {SHIFT_PRESSED | CAPSLOCK_ON | NUMLOCK_ON, false},
        {LEFT_ALT_PRESSED, true},
        {RIGHT_ALT_PRESSED, true},
        {LEFT_ALT_PRESSED | SHIFT_PRESSED | CAPSLOCK_ON, true},
        {LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED, true},
        {RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, false},
        {RIGHT_ALT_PRESSED | RIGHT_CTRL_PRESSED | SHIFT_PRESSED, false},
        {LEFT_CTRL_PRESSED, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(win_alt_held(c.state), c.alt) << std::hex << c.state;
}
