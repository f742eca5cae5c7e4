#include "pack/extract.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "console/channels.h"
#include "console/keys.h"
#include "finish.h"
#include "pack/format.h"
#include "pack/names.h"

std::string dest_dir;
std::string dest_shown;
struct stat pack_identity;
int output_fd = -1;
bool pack_ended_early;

enum Creation { created, not_created, is_the_pack };

// Creates the output file anew, or empties the one there. A symbolic link
// there is replaced, not written through: the question named the link. The
// pack itself, under another name, is never opened for writing.
static Creation create_output(const std::string& path) {
    // Where nothing is in the way, as for most files, one exclusive open
    // gives a new regular file of our own, which none of the checks below
    // could refuse.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        output_fd = fd;
        return created;
    }

    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd = open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == ELOOP) {
        if (unlink(path.c_str()) != 0)
            return not_created;
        fd = open(path.c_str(), flags | O_EXCL, 0666);
    }
    if (fd < 0)
        return not_created;

    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return not_created;
    }
    if (st.st_dev == pack_identity.st_dev && st.st_ino == pack_identity.st_ino) {
        close(fd);
        return is_the_pack;
    }
    // O_NONBLOCK only kept a FIFO without a reader from hanging the open.
    if ((S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return not_created;
    }
    output_fd = fd;
    return created;
}

static void write_failed(const std::string& path) {
    out_printf("\xFE Error writing file '%s'\n", path.c_str());
    finish(5);
}

// Writes what it can of the bytes; returns how many went out, fewer than n
// only when the output file refused them or there is none.
static size_t write_out(const uint8_t* p, size_t n) {
    size_t done = 0;
    while (output_fd >= 0 && done < n) {
        ssize_t w = write(output_fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    return done;
}

int extract_entry(PackStream* pack) {
    uint8_t raw[entry_header_size];
    if (pack_read(pack, raw, sizeof raw) != sizeof raw)
        return 0;
    decode_entry_header(raw, &entry_header);
    uint32_t remaining = entry_header.data_size;
    std::string stored = stored_name_text(entry_header);

    if (!name_is_sound(entry_header)) {
        out_printf("\xFE Bad filename '%s'; skipping file...\n", stored.c_str());
        pack_skip(pack, remaining);
        return 1;
    }

    // The file system gets the UTF-8 form of the name; the messages show
    // code page 437 text, the stored name as stored.
    std::string base = base_name(stored);
    std::string path = dest_dir + file_name_of(base);
    std::string shown = dest_shown + base;
    bool usable = base_name_usable(base);

    char answer = 's';
    struct stat st;
    if (usable && lstat(path.c_str(), &st) == 0) {
        err_printf("\r\n\xAD" "El fichero %s ya existe! \xA8"
                   "Desea sobreescribirlo? (s/n) ", shown.c_str());
        answer = read_answer();
        err_text("\r\n", 2);
    }

    bool writing = answer == 's';
    if (writing) {
        Creation c = usable ? create_output(path) : not_created;
        if (c != created)
            out_printf("\xFE Unable to extract %s\n", shown.c_str());
        if (c == is_the_pack) {
            writing = false;
            answer = 'n';
        }
    }

    // The blocks are slices of the pack's read buffer: a run of them, as
    // much as one read brought, is decoded in place there and written with
    // one write, then each block that run completed gets its progress line.
    // A block may begin in one run and end in the next.
    bool show = writing && con_present();
    if (show)
        con_progress_head("\xFE UnPacking %s ... ", shown.c_str());  // then %lu\r
    uint32_t total = 0;
    bool cut_short = false;
    while (remaining > 0) {
        size_t run;
        uint8_t* copy_buffer = pack_next(pack, remaining, &run);
        if (run == 0) {
            // The pack ended, or a read failed: the bytes that arrived are
            // all there will be, and the last block got some of them.
            cut_short = true;
            if (show && total % copy_block != 0) {
                con_progress(total);
                con_progress_flush();
            }
            break;
        }
        size_t passed = run;
        if (writing) {
            swap_nibbles_block(copy_buffer, run);
            passed = write_out(copy_buffer, run);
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
        if (show)
            con_progress_flush();
        if (passed < run)
            write_failed(shown);
    }

    // The data is on disk, or reported as lost, before its result line.
    if (output_fd >= 0) {
        int fd = output_fd;
        output_fd = -1;
        if (close(fd) != 0)
            write_failed(shown);
    }

    if (answer == 's')
        con_printf("\xFE UnPacked %30s    (%lu bytes)   \r\n", shown.c_str(),
                   static_cast<unsigned long>(total));
    else
        con_printf("\xFE Skipped %30s    (%lu bytes)   \r\n", shown.c_str(),
                   static_cast<unsigned long>(total));

    if (cut_short) {
        out_printf("\xFE Unexpected end of pack: %s has %lu of %lu bytes\n", shown.c_str(),
                   static_cast<unsigned long>(total),
                   static_cast<unsigned long>(entry_header.data_size));
        pack_ended_early = true;
    }
    return 1;
}
