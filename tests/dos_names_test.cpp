// The DOS build's name rules, which are plain text work and so run here:
// Windows's rules first, then DOS's own characters and its 8.3 form.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

TEST(DosNames, NamesAreMadeAsDosCanHaveThem) {
    const struct {
        const char* stored;
        const char* made;
    } cases[] = {
        {"README.TXT", "README.TXT"},
        {"readme.txt", "readme.txt"},          // DOS keeps it in capitals itself
        {"\xA5O.TXT", "\xA5O.TXT"},            // code page 437 bytes as they are
        {"LONGFILENAME.TEXT", "LONGFILE.TEX"}, // cut as DOS would cut it
        {"x.y.z", "x.y_z"},                    // one dot only
        {".profile", "_.pro"},                 // no empty stem
        {"a+b;[]=,.t,t", "a_b_____.t_t"},
        {"two words.txt", "two_word.txt"},
        {"G\x01\x0A\x0D.TXT", "G___.TXT"},     // control bytes, drawn as glyphs elsewhere
        {"a?b*c.txt", "a_b_c.txt"},            // Windows's rules
        {"trail. . ", "trail"},
        {"CON.TXT", "CON_.TXT"},               // devices, whatever the extension
        {"nul", "nul_"},
        {"COM1.DAT", "COM1_.DAT"},
        {"clock$", "clock$_"},                 // DOS's own device
        {"CLOCKS.TXT", "CLOCKS.TXT"},
        {"CONSOLE.TXT", "CONSOLE.TXT"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat_file_name(c.stored), c.made) << c.stored;
}

TEST(DosNames, NothingOfTheDirectoriesAndDrivesIsUsable) {
    for (const char* name : {"", ".", ".."})
        EXPECT_FALSE(plat_name_usable(plat_file_name(name))) << name;
    // Dots and blanks alone are mended as on Windows, and made.
    for (const char* name : {"...", " ", ". ."})
        EXPECT_EQ(plat_file_name(name), "_") << name;
    EXPECT_STREQ(plat_name_separators(), "\\/:");
    EXPECT_EQ(plat_name_on_disk("C:\\OUT\\README.TXT"), "README.TXT");
    EXPECT_EQ(plat_name_on_disk("A:X.TXT"), "X.TXT");
}
