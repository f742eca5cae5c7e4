#include "run.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/channels.h"
#include "console/render.h"
#include "finish.h"
#include "make_options.h"
#include "options.h"
#include "pack/entry.h"
#include "pack/extract.h"
#include "pack/format.h"
#include "pack/header.h"
#include "pack/listing.h"
#include "pack/names.h"
#include "pack/recover.h"
#include "pack/stream.h"
#include "pack/testing.h"
#include "platform/platform.h"

static const char banner[] =
    " Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers\n";

// Every run's last line but -c's: the entries, as a run counts them, and
// for a list or a test their bytes, which may come to more than 32 bits
// hold. Those are put in decimal by hand, their four 16-bit digits divided
// by ten at a time: not every system's formatter has %llu, nor a 16-bit one
// 64-bit division.
static void show_totals(RunMode mode, uint32_t processed, uint64_t bytes) {
    uint32_t limb[4] = {static_cast<uint32_t>(bytes >> 48) & 0xFFFF,
                        static_cast<uint32_t>(bytes >> 32) & 0xFFFF,
                        static_cast<uint32_t>(bytes >> 16) & 0xFFFF,
                        static_cast<uint32_t>(bytes) & 0xFFFF};
    char sum[32];
    size_t at = sizeof sum - sizeof " bytes";
    memcpy(sum + at, " bytes", sizeof " bytes");
    do {
        uint32_t rest = 0;
        for (uint32_t& l : limb) {
            uint32_t cur = rest << 16 | l;
            l = cur / 10;
            rest = cur % 10;
        }
        sum[--at] = static_cast<char>('0' + rest);
    } while ((limb[0] | limb[1] | limb[2] | limb[3]) != 0);
    sum[--at] = ' ';
    sum[--at] = ',';
    const char* counted = mode == mode_extract ? "" : sum + at;
    const char* what = mode == mode_extract ? " processed" : mode == mode_test ? " tested" : "";
    if (processed == pack_header.entry_count)
        out_printf("\xFE Tolvex: %lu file(s)%s%s.\n", static_cast<unsigned long>(processed),
                   what, counted);
    else
        out_printf("\xFE Tolvex: %lu of %u file(s)%s%s.\n", static_cast<unsigned long>(processed),
                   static_cast<unsigned>(pack_header.entry_count), what, counted);
}

// The last line of a held run draws the folder as the messages draw a name.
static void note_held_folder(const std::string& dest) {
    std::string shown = display_path(plat_absolute_path(dest.empty() ? "." : dest));
    std::string marks(shown.size(), '\1');
    std::string drawn(render_room(shown.size()), '\0');
    drawn.resize(render_cp437(reinterpret_cast<const uint8_t*>(shown.data()), shown.size(),
                              render_text, &drawn[0], marks.data()));
    plat_hold_folder(drawn);
}

// The destination of an extraction, made ready and said before the first
// entry.
static void extract_begin(const std::vector<std::string>& args, const std::string& pack_path) {
    std::string dest;
    if (options.into_folder) {
        dest = folder_of(pack_path);
        if (!plat_dest_folder(dest))
            fail(status_not_written, "\xFE Unable to create folder %s\n",
                 display_path(dest).c_str());
    } else if (options.here) {
        dest = folder_holding(pack_path);
    } else if (options.pack_arg + 1 < args.size()) {
        dest = args[options.pack_arg + 1];
    }
    if (!dest.empty()) {
        dest_dir = dest;
        if (!plat_is_dir_separator(dest_dir.back()))
            dest_dir += plat_dir_separator();
        dest_shown = display_path(dest_dir);
        out_printf("\xFE Extracting to %s\n", dest_shown.c_str());
    }
    if (plat_holds_at_exit)
        note_held_folder(dest);
    every_answer = options.answer;
}

// One entry of the pack, as the mode takes it; false at the end of the
// pack, where no further entry header can be read whole. A list takes
// every entry, a bad name too; extracting and testing take the sound ones,
// next_entry having said and passed over the rest, which count all the same.
static bool take_entry(RunMode mode, uint64_t* bytes) {
    if (mode == mode_list) {
        if (!read_entry_header(&pack_stream))
            return false;
        list_entry(&pack_stream, bytes);
        return true;
    }
    std::string stored;
    EntryNext next = next_entry(&pack_stream, &stored);
    if (next == entry_sound && mode == mode_test)
        test_entry(&pack_stream, stored, bytes);
    else if (next == entry_sound)
        extract_entry(&pack_stream, stored);
    return next != entry_end;
}

void run_main(int argc, char** argv) {
    std::vector<std::string> args = plat_start(argc, argv);
    finish_catch_signals();
    channels_open();
    read_options(args, banner);
    if (options.mode == mode_list || options.mode == mode_test)
        channels_draw_always();

    const std::string& pack_path = args[options.pack_arg];
    if (options.mode == mode_make)
        finish(run_make(args, options.pack_arg, options.answer == answer_replace_all));
    if (!pack_open(&pack_stream, pack_path))
        fail(status_not_opened, "\xFE Unable to open '%s'\n\n", display_path(pack_path).c_str());
    if ((options.into_folder || options.here) && !plat_pack_is_file())
        no_folder_beside(pack_path);

    read_pack_header(&pack_stream);
    if (options.mode == mode_extract)
        extract_begin(args, pack_path);

    // Counted in 32 bits: a pack holding more entries than the 16 bits of
    // its header say is counted as far as it goes.
    uint32_t processed = 0;
    uint64_t bytes = 0;
    while (take_entry(options.mode, &bytes))
        processed++;
    pack_close(&pack_stream);
    show_totals(options.mode, processed, bytes);
    Status status = options.mode == mode_test ? test_status(processed)
                    : pack_ended_early         ? status_cut_short
                                               : status_done;
    finish(recovered_damage && status < status_recovered ? status_recovered : status);
}
