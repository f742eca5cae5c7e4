#include "pack/extract.h"

#include "console/channels.h"
#include "console/keys.h"
#include "finish.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "pack/names.h"
#include "pack/recover.h"
#include "platform/platform.h"

std::string dest_dir;
std::string dest_shown;
Answer every_answer;

[[noreturn]] static void write_failed(const std::string& path) {
    fail(status_not_written, "\xFE Error writing file '%s'\n", path.c_str());
}

void extract_entry(PackStream* pack, const std::string& stored) {
    uint32_t remaining = entry_header.data_size;

    // The file system gets the UTF-8 form of the name; the messages show
    // code page 437 text, the stored name as stored unless the system's
    // rules made the file under another.
    std::string shown;
    std::string name = file_name_here(stored, &shown);
    std::string path = dest_dir + name;
    shown = dest_shown + shown;
    bool usable = name_can_be_made(dest_dir, name);

    // The exclusive creation is the look: where nothing is at the path, as
    // for most files, it makes the file at once, and whatever is there,
    // made a moment ago included, gets the question. A creation that fails
    // for another reason asks too if something is there after all.
    Reply reply = reply_replace;
    PlatCreate c = usable ? plat_output_create(path, false) : plat_not_created;
    if (c == plat_in_the_way || (c == plat_not_created && usable && plat_exists(path))) {
        // Found under another of its names (a short alias): the messages
        // name the file that would be replaced.
        std::string on_disk = plat_name_on_disk(path);
        if (on_disk != name)
            shown = dest_shown + display_path(on_disk);
        reply = every_answer == answer_ask         ? ask_overwrite(shown)
                : every_answer == answer_replace_all ? reply_replace
                                                     : reply_keep;
        if (reply == reply_replace)
            c = plat_output_create(path, true);
    }
    bool writing = reply == reply_replace;
    if (writing && c != plat_created)
        out_printf("\xFE Unable to extract %s\n", shown.c_str());
    if (c == plat_is_the_pack) {
        writing = false;
        reply = reply_keep;
    }

    // The blocks are slices of the pack's read buffer: a run of them, as
    // much as one read brought, is decoded in place there and written with
    // one write, then each block that run completed gets its progress line,
    // all of them shown together. A block may begin in one run and end in
    // the next. The last run's lines wait for the result line, which goes
    // out with them, drawn over them.
    bool show = writing && con_present();
    if (show)
        con_progress_head("\xFE UnPacking %s ... ", shown.c_str());  // then %lu\r
    uint32_t total = 0;
    bool cut_short = false;
    while (remaining > 0) {
        size_t run;
        uint8_t* copy_buffer = recover_data(pack, remaining, &run);
        if (run == 0) {
            // The pack ended, or a read failed: the bytes that arrived are
            // all there will be, and the last block got some of them.
            cut_short = true;
            if (show && total % copy_block != 0)
                con_progress(total);
            break;
        }
        size_t passed = run;
        if (writing) {
            plat_swap_nibbles(copy_buffer, run);
            passed = plat_output_write(copy_buffer, run);
        }
        size_t left = passed;
        while (left > 0) {
            size_t got = copy_block - total % copy_block;
            if (got > left)
                got = left;
            left -= got;
            remaining -= static_cast<uint32_t>(got);
            total += static_cast<uint32_t>(got);
            if (show && (total % copy_block == 0 || remaining == 0))
                con_progress(total);
        }
        if (passed < run)
            write_failed(shown);
        if (show && remaining > 0)
            con_progress_flush();
    }

    // The data is on disk, or reported as lost, before its result line.
    if (!plat_output_close())
        write_failed(shown);

    if (reply == reply_replace)
        con_printf("\xFE UnPacked %30s    (%lu bytes)   \r\n", shown.c_str(),
                   static_cast<unsigned long>(total));
    else
        con_printf("\xFE Skipped %30s    (%lu bytes)   \r\n", shown.c_str(),
                   static_cast<unsigned long>(total));

    if (cut_short)
        report_end_of_pack(shown, total);
}
