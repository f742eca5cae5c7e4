// A file that another program makes at an output path an instant before
// tolvex creates its own there gets the question all the same, and the
// answer decides. A preloaded library (race_preload.cpp) makes
// the file the moment before tolvex's creation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "packwriter.h"
#include "support.h"

static RunResult run_racing(const std::vector<std::string>& args, const std::string& input,
                            const std::string& path, const std::string& content) {
    // A sanitized tolvex would refuse to start with a library loaded before
    // the sanitizer's runtime.
    const char* asan = getenv("ASAN_OPTIONS");
    std::string asan_before = asan != nullptr ? asan : "";
    setenv("ASAN_OPTIONS", (asan_before + ":verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", RACE_PRELOAD, 1);
    setenv("RACE_PATH", path.c_str(), 1);
    setenv("RACE_CONTENT", content.c_str(), 1);
    RunResult r = run_tolvex(args, input);
    unsetenv("LD_PRELOAD");
    unsetenv("RACE_PATH");
    unsetenv("RACE_CONTENT");
    if (asan != nullptr)
        setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    return r;
}

TEST(Race, AFileMadeJustBeforeTheCreationIsReplacedOnlyWhenTheAnswerSaysSo) {
#ifdef TOLVEX_STATIC_PROGRAM
    GTEST_SKIP() << "tolvex is linked statically: it loads no library, a preloaded one neither";
#endif
    const std::string theirs = "made by another program, longer than ours";
    struct {
        std::string input;
        std::string kept;
    } cases[] = {{"s", "ours"}, {"S", "ours"}, {"n", theirs}, {"", theirs}};
    for (auto c : cases) {
        std::string dir = scratch_dir();
        std::string dest = dir + "/out";
        ASSERT_EQ(mkdir(dest.c_str(), 0755), 0);
        std::string pack = dir + "/test.mox";
        write_file(pack, make_pack("", "TESTER", {{"A.TXT", "ours"}, {"B.TXT", "b"}}));

        RunResult r = run_racing({pack, dest}, c.input, dest + "/A.TXT", theirs);
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(r.out, banner_text + "\xFE File packed by TESTER\r\n\xFE Extracting to " + dest +
                             "/\r\n\xFE Tolvex: 2 file(s) processed.\r\n")
            << c.input;
        EXPECT_EQ(r.err, "\r\r\n\xAD" "El fichero " + dest + "/A.TXT ya existe! \xA8"
                         "Desea sobreescribirlo? (s/n) \r\r\n")
            << c.input;
        EXPECT_EQ(read_file(dest + "/A.TXT"), c.kept) << c.input;
        EXPECT_EQ(read_file(dest + "/B.TXT"), "b") << c.input;
    }
}
