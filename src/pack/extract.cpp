#include "pack/extract.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "console/channels.h"
#include "console/keys.h"
#include "finish.h"
#include "pack/format.h"
#include "pack/names.h"

std::string dest_dir;
FILE* pack_stream;
struct stat pack_identity;
FILE* output_file;
bool pack_ended_early;

static uint8_t* copy_buffer;

// Moves past the data of a rejected entry. A pack that can't seek, a pipe
// say, is read through instead, so its data is never taken for headers.
static void skip_data(FILE* pack, uint32_t size) {
    if (fseeko(pack, static_cast<off_t>(size), SEEK_CUR) == 0)
        return;
    char sink[4096];
    while (size > 0) {
        size_t want = size < sizeof sink ? size : sizeof sink;
        size_t got = fread(sink, 1, want, pack);
        if (got == 0)
            return;
        size -= static_cast<uint32_t>(got);
    }
}

enum Creation { created, not_created, is_the_pack };

// Creates the output file anew, or empties the one there. A symbolic link
// there is replaced, not written through: the question named the link. The
// pack itself, under another name, is never opened for writing.
static Creation create_output(const std::string& path) {
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = open(path.c_str(), flags, 0666);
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
    output_file = fdopen(fd, "wb");
    if (output_file == nullptr) {
        close(fd);
        return not_created;
    }
    return created;
}

static void write_failed(const std::string& path) {
    out_printf("\xFE Error writing file '%s'\n", path.c_str());
    finish(5);
}

int extract_entry(FILE* pack) {
    uint8_t raw[entry_header_size];
    if (fread(raw, 1, sizeof raw, pack) != sizeof raw)
        return 0;
    decode_entry_header(raw, &entry_header);
    uint32_t remaining = entry_header.data_size;
    std::string stored = stored_name_text(entry_header);

    if (!name_is_sound(entry_header)) {
        out_printf("\xFE Bad filename '%s'; skipping file...\n", stored.c_str());
        skip_data(pack, remaining);
        return 1;
    }

    // The file system gets the UTF-8 form of the name; the messages show
    // code page 437 text, the stored name as stored.
    std::string base = base_name(stored);
    std::string path = dest_dir + file_name_of(base);
    std::string shown = display_path(dest_dir) + base;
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

    if (copy_buffer == nullptr) {
        copy_buffer = static_cast<uint8_t*>(calloc(copy_block, 1));
        if (copy_buffer == nullptr)
            finish(4);
    }

    uint32_t total = 0;
    bool cut_short = false;
    while (remaining > 0) {
        size_t block = remaining < copy_block ? remaining : copy_block;
        size_t got = fread(copy_buffer, 1, block, pack);
        if (got < block)
            cut_short = true;
        if (writing) {
            for (size_t i = 0; i < got; i++)
                copy_buffer[i] = swap_nibbles(copy_buffer[i]);
            if (got > 0 && (output_file == nullptr ||
                            fwrite(copy_buffer, 1, got, output_file) < got))
                write_failed(shown);
        }
        remaining -= static_cast<uint32_t>(got);
        total += static_cast<uint32_t>(got);
        if (writing && got > 0 && con_present())
            con_printf("\xFE UnPacking %s ... %lu\r", shown.c_str(),
                       static_cast<unsigned long>(total));
        if (cut_short)
            break;
    }

    // The data is on disk, or reported as lost, before its result line.
    if (output_file != nullptr) {
        FILE* f = output_file;
        output_file = nullptr;
        if (fclose(f) != 0)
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
