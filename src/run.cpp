#include "run.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/channels.h"
#include "console/decimal.h"
#include "console/render.h"
#include "finish.h"
#include "make_options.h"
#include "options.h"
#include "pack/choose.h"
#include "pack/entry.h"
#include "pack/exact.h"
#include "pack/extract.h"
#include "pack/format.h"
#include "pack/header.h"
#include "pack/json.h"
#include "pack/listing.h"
#include "pack/names.h"
#include "pack/recover.h"
#include "pack/stream.h"
#include "pack/testing.h"
#include "platform/platform.h"

static const char banner[] =
    " Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers\n";

// The version of the JSON listing's members, for readers to check.
static const char json_format[] = "tolvex-listing-1";

// What a pack's run counts: every entry header read, the entries chosen,
// and for a list, a test or -p the bytes of those.
struct Counts {
    uint32_t processed;  // 32 bits: a pack may hold more than its 16-bit count says
    uint32_t chosen;
    uint64_t bytes;
};

// Every pack's last line but -c's. With -i or -x it says how many entries
// were chosen, so that "none" can be read from it.
static void show_totals(RunMode mode, const Counts& c) {
    char sum[decimal_max + 16];
    if (mode != mode_extract) {
        memcpy(sum, ", ", 2);
        size_t at = 2 + put_decimal(c.bytes, sum + 2);
        memcpy(sum + at, " bytes", sizeof " bytes");
    } else {
        sum[0] = '\0';
    }
    const char* what = mode == mode_extract ? " processed"
                       : mode == mode_test  ? " tested"
                       : mode == mode_print ? " written out"
                                            : "";
    unsigned long n = c.processed;
    if (choosing())
        out_printf("\xFE Tolvex: %lu of %lu file(s) chosen%s%s%s.\n",
                   static_cast<unsigned long>(c.chosen), n, what[0] != '\0' ? " and" : "",
                   what, sum);
    else if (c.processed == pack_header.entry_count)
        out_printf("\xFE Tolvex: %lu file(s)%s%s.\n", n, what, sum);
    else
        out_printf("\xFE Tolvex: %lu of %u file(s)%s%s.\n", n,
                   static_cast<unsigned>(pack_header.entry_count), what, sum);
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
// entry; false where the folder of -d can't be had.
static bool extract_begin(const std::vector<std::string>& args, const std::string& pack_path) {
    std::string dest;
    if (options.into_folder) {
        dest = folder_of(pack_path);
        if (!plat_dest_folder(dest)) {
            out_printf("\xFE Unable to create folder %s\n", display_path(dest).c_str());
            return false;
        }
    } else if (options.here) {
        dest = folder_holding(pack_path);
    } else if (!options.many && options.pack_arg + 1 < args.size()) {
        dest = args[options.pack_arg + 1];
    }
    dest_dir.clear();
    dest_shown.clear();
    if (!dest.empty()) {
        dest_dir = dest;
        if (!plat_is_dir_separator(dest_dir.back()))
            dest_dir += plat_dir_separator();
        dest_shown = display_path(dest_dir);
        out_printf("\xFE Extracting to %s\n", dest_shown.c_str());
    }
    if (plat_holds_at_exit)
        note_held_folder(dest);
    return true;
}

static TestOutput test_output() {
    return options.mode == mode_print ? test_print : options.json ? test_json : test_lines;
}

// One entry of the pack, as the mode takes it; false at the end of the
// pack, where no further entry header can be read whole. An entry left out
// by -i or -x is passed over unsaid, as a rejected one is passed; a list
// takes a bad name too, extracting and testing say it and pass it over.
// Each counts all the same.
static bool take_entry(Counts* c) {
    if (!read_entry_header(&pack_stream))
        return false;
    c->processed++;
    std::string stored = stored_name_text(entry_header);
    if (!entry_chosen(stored)) {
        recover_skip(&pack_stream, entry_header.data_size);
        return true;
    }
    c->chosen++;
    if (options.mode == mode_list) {
        list_entry(&pack_stream, &c->bytes, options.json);
    } else if (!name_is_sound(entry_header)) {
        uint32_t held = reject_entry(&pack_stream, stored);
        if (options.json)
            json_entry(stored, held, nullptr, nullptr);
    } else if (options.mode == mode_extract) {
        extract_entry(&pack_stream, stored);
    } else if (!test_entry(&pack_stream, stored, &c->bytes, test_output())) {
        fail(status_not_written, "\xFE Error writing to standard output\n");
    }
    return true;
}

// The members of a pack's JSON object that the pack could not give.
static void json_no_pack() {
    const char* none[] = {"comment", "packer", "entry_count"};
    for (const char* key : none) {
        json_key(key);
        json_null();
    }
    json_key("entries");
    json_begin_array();
    json_end_array();
}

static void json_pack_end(const Counts& c, Status status, const char* problem) {
    if (recovering) {
        json_key("damaged");
        json_number_pairs(damaged, damaged_count);
    }
    json_key("chosen");
    json_number(c.chosen);
    json_key("status");
    json_number(static_cast<uint64_t>(status));
    json_key("problem");
    if (problem != nullptr)
        json_utf8(problem);
    else
        json_null();
    json_end_object();
    if (!json_line_end())
        fail(status_not_written, "\xFE Error writing to standard output\n");
}

// The entries chosen in all the packs of the run.
static uint64_t chosen_in_run;

// One pack, from its opening to its totals line: its status.
static Status run_pack(const std::vector<std::string>& args, const std::string& pack_path) {
    pack_ended_early = false;
    entries_rejected = 0;
    if (recovering)
        recover_begin();  // a pack that can't be opened has no damage of its own
    Counts c = {};
    bool json = options.json;
    if (json) {
        json_begin_object();
        json_key("format");
        json_utf8(json_format);
        json_key("pack");
        if (plat_text_cp437)
            json_cp437(reinterpret_cast<const uint8_t*>(pack_path.data()), pack_path.size());
        else
            json_utf8(pack_path);
    }
    Status status = status_done;
    const char* problem = nullptr;
    if (!pack_open(&pack_stream, pack_path)) {
        out_printf("\xFE Unable to open '%s'\n\n", display_path(pack_path).c_str());
        status = status_not_opened;
        problem = "unable to open";
    } else if ((options.into_folder || options.here) && !plat_pack_is_file()) {
        no_folder_beside(pack_path);
    } else if (!read_pack_header(&pack_stream)) {
        status = status_not_a_pack;
        problem = "not a pack";
    }
    if (status != status_done) {
        pack_close(&pack_stream);
        if (json) {
            json_no_pack();
            json_pack_end(c, status, problem);
        }
        return status;
    }

    show_comment(&pack_stream, json);
    if (json) {
        json_key("entry_count");
        json_number(pack_header.entry_count);
        json_key("entries");
        json_begin_array();
    }
    if (options.mode == mode_extract && !extract_begin(args, pack_path)) {
        pack_close(&pack_stream);
        return status_not_written;
    }
    while (take_entry(&c)) {
    }
    if (exact_listing)
        exact_pack_end(&pack_stream);
    chosen_in_run += c.chosen;
    pack_close(&pack_stream);
    if (options.into_folder)
        plat_dest_folder_leave();
    show_totals(options.mode, c);
    if (options.mode == mode_test || options.mode == mode_print)
        status = test_status(c.processed, &problem);
    else if (pack_ended_early)
        status = status_cut_short, problem = "cut short";
    if (recovering && recovered_damage && status < status_recovered)
        status = status_recovered, problem = "damaged: recovered in part";
    if (json) {
        json_end_array();
        if (exact_listing)
            exact_pack_json();
        json_pack_end(c, status, problem);
    }
    return status;
}

// With several packs, each has a heading, and a last line sums them up.
static Status run_packs(const std::vector<std::string>& args) {
    chosen_in_run = 0;
    size_t end = options.many ? args.size() : options.pack_arg + 1;
    bool several = end - options.pack_arg > 1;
    Status worst = status_done;
    unsigned long done = 0;
    unsigned long failed = 0;
    for (size_t i = options.pack_arg; i < end; i++) {
        // The run's own form, PACK [DEST], takes its pack as typed, as it
        // always has: wildcards are for the modes that take many.
        std::vector<std::string> named;
        if (options.many)
            named = plat_pack_operands(args[i]);
        if (named.empty())
            named.push_back(args[i]);  // matches nothing: that pack can't be opened
        several = several || named.size() > 1;
        for (const std::string& pack : named) {
            if (several && done > 0)
                out_text("\n", 1);
            if (several)
                out_printf("\xFE Pack %s\n", display_path(pack).c_str());
            Status s = run_pack(args, pack);
            done++;
            if (s != status_done)
                failed++;
            if (s > worst)
                worst = s;
        }
    }
    if (several)
        out_printf("\n\xFE Tolvex: %lu pack(s), %lu with a problem.\n", done, failed);
    // Patterns that took nothing, said once for the whole run: a script
    // asking for some entries learns from the status that one is not there.
    std::vector<std::string> unmatched = unmatched_includes();
    for (const std::string& p : unmatched)
        out_printf("\xFE No entry matches -i %s\n", p.c_str());
    bool none = choosing() && chosen_in_run == 0 && unmatched.empty() && worst == status_done;
    if (none)
        out_printf("\xFE No entry chosen\n");
    if ((none || !unmatched.empty()) && worst < status_none_chosen)
        worst = status_none_chosen;
    return worst;
}

void run_main(int argc, char** argv) {
    std::vector<std::string> args = plat_start(argc, argv);
    finish_catch_signals();
    channels_open();
    read_options(args, banner);
    if (options.mode == mode_list || options.mode == mode_test)
        channels_draw_always();
    if (options.mode == mode_make)
        finish(run_make(args, options.pack_arg, options.answer == answer_replace_all));
    if (options.mode == mode_print)
        plat_stdout_binary();
    choose_entries(options.include, options.exclude);
    exact_listing = options.exact;
    every_answer = options.answer;
    finish(run_packs(args));
}
