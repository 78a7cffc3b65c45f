// Reading a package archive in place: clipped reads over the package region of the own
// executable stream, the search for the main header, the walk from header to header and
// the entry data handed to the decompressor.
#include "ace/ace_reader.h"
#include "core/messages.h"
#include "core/state.h"
#include "platform/os2.h"
#include "platform/crt.h"

AceHeaderRecord ace_header_record;
AceArchiveState ace_archive_state;
unsigned char* ace_header_buffer = nullptr;
unsigned char* ace_scratch_buffer = nullptr;
std::uint32_t ace_skip_count = 0;

static const char ace_signature[7] = {'*', '*', 'A', 'C', 'E', '*', '*'};

void ace_reset_state()
{
    ace_skip_count = 0;
    ace_header_buffer = nullptr;
    ace_scratch_buffer = nullptr;
}

// Position of the stream relative to the package archive offset.
static long region_position()
{
    return ftell(own_executable_stream) - (long)package_archive_offset;
}

void ace_open()
{
    fseek(own_executable_stream, package_archive_offset, SEEK_SET);
}

void ace_rewind()
{
    ace_open();
}

void ace_seek(long offset, int origin)
{
    if (origin == ACE_SEEK_START)
        fseek(own_executable_stream, (long)package_archive_offset + offset, SEEK_SET);
    else
        fseek(own_executable_stream, offset, SEEK_CUR);
}

// Never returns bytes at or beyond the end of the package region, so the next package's
// marker is never taken for archive data.
unsigned ace_read(void* buffer, unsigned count)
{
    long left = (long)package_archive_size - region_position();
    if (left <= 0)
        return 0;
    if ((unsigned long)left < count)
        count = (unsigned)left;
    return (unsigned)fread(buffer, 1, count, own_executable_stream);
}

static std::uint16_t get16(const unsigned char* body, int offset)
{
    const unsigned char* p = body + offset - 4;  // offsets count from the block start
    return (std::uint16_t)(p[0] | (p[1] << 8));
}

static std::uint32_t get32(const unsigned char* body, int offset)
{
    const unsigned char* p = body + offset - 4;
    return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16)
        | ((std::uint32_t)p[3] << 24);
}

static void copy_main_fields(const unsigned char* body)
{
    AceHeaderRecord& h = ace_header_record;
    h.version_needed = body[14 - 4];
    h.version_made = body[15 - 4];
    h.host_system = body[16 - 4];
    h.volume_number = body[17 - 4];
    h.creation_time = get32(body, 18);
    h.av_length = body[30 - 4];
}

static void copy_file_fields(const unsigned char* body, unsigned stored)
{
    AceHeaderRecord& h = ace_header_record;
    h.packed_size = get32(body, 7);
    h.original_size = get32(body, 11);
    h.file_time = get32(body, 15);
    h.attributes = get32(body, 19);
    h.data_crc = get32(body, 23);
    h.method = body[27 - 4];
    h.quality = body[28 - 4];
    h.parameter = get16(body, 29);
    h.name_length = get16(body, 33);

    unsigned available = stored > 31 ? stored - 31 : 0;
    unsigned length = h.name_length < available ? h.name_length : available;
    memset(h.name, 0, sizeof h.name);
    for (unsigned i = 0; i < length && body[31 + i] != 0; i++)
        h.name[i] = (char)body[31 + i];
}

// Moves forward by the skip count, never past the end of the region (a huge added size
// must not wrap into a backward move).
static void pass_over_data_area()
{
    long position = region_position();
    long left = (long)package_archive_size - position;
    if (left < 0)
        left = 0;
    ace_seek((unsigned long)left < ace_skip_count ? left : (long)ace_skip_count, ACE_SEEK_CURRENT);
}

bool ace_next_header()
{
    pass_over_data_area();

    unsigned char prefix[4];
    if (ace_read(prefix, 4) < 4)
        return false;
    std::uint16_t header_crc = (std::uint16_t)(prefix[0] | (prefix[1] << 8));
    std::uint16_t header_size = (std::uint16_t)(prefix[2] | (prefix[3] << 8));

    unsigned stored = header_size < ACE_HEADER_BUFFER_SIZE ? header_size : (unsigned)ACE_HEADER_BUFFER_SIZE;
    unsigned char* body = ace_header_buffer;
    if (ace_read(body, stored) < stored)
        return false;
    // A body shorter than its fields reads them as zeros, not as the previous header.
    memset(body + stored, 0, ACE_HEADER_BUFFER_SIZE - stored);
    std::uint32_t crc = ace_crc32(0xFFFFFFFFu, body, stored);

    // The CRC of header bytes beyond the stored ones is continued through a buffer of its
    // own, apart from the search window, so that testing a false signature never
    // disturbs the window.
    unsigned char crc_continuation[1024];
    for (unsigned rest = header_size - stored; rest > 0;) {
        unsigned piece = rest < sizeof crc_continuation ? rest : (unsigned)sizeof crc_continuation;
        if (ace_read(crc_continuation, piece) < piece)
            return false;
        crc = ace_crc32(crc, crc_continuation, piece);
        rest -= piece;
    }

    std::uint8_t type = body[0];
    std::uint16_t flags = get16(body, 5);
    ace_skip_count = (flags & ACE_FLAG_ADDED_SIZE) ? get32(body, 7) : 0;
    if ((crc & 0xFFFF) != header_crc)
        return false;

    AceHeaderRecord& h = ace_header_record;
    h.header_crc = header_crc;
    h.header_size = header_size;
    h.header_type = type;
    h.header_flags = flags;
    h.added_size = get32(body, 7);
    if (type == ACE_HEADER_MAIN)
        copy_main_fields(body);
    else if (type == ACE_HEADER_FILE)
        copy_file_fields(body, stored);
    return true;
}

static void set_archive_state()
{
    const unsigned char* body = ace_header_buffer;
    std::uint16_t flags = get16(body, 5);
    ace_archive_state.solid = (flags & ACE_FLAG_SOLID) != 0;
    ace_archive_state.multi_volume = (flags & ACE_FLAG_MULTI_VOLUME) != 0;
    ace_archive_state.volume_number = body[17 - 4];
    ace_archive_state.creation_time = get32(body, 18);
}

// Whether a valid header starts at `offset` of the region. A false one leaves the stream
// where it was and no skip count behind (the header buffer holds what was tried).
static bool probe_main_header(long offset)
{
    long position = region_position();
    ace_seek(offset, ACE_SEEK_START);
    ace_skip_count = 0;
    if (ace_next_header())
        return true;
    ace_seek(position, ACE_SEEK_START);
    ace_skip_count = 0;
    return false;
}

// The main header is searched for within the first 64 KiB of the region, in a window of
// 1024 bytes whose last 512 bytes are kept for the next pass so that a signature
// straddling two reads is still found.
bool ace_find_archive()
{
    unsigned char* window = ace_scratch_buffer;
    const unsigned size = ACE_SCRATCH_BUFFER_SIZE;
    memset(window, 0, size);
    unsigned kept = 0;
    long total = 0;

    for (;;) {
        long start = total;
        unsigned got = ace_read(window + kept, size - kept);
        total += got;

        for (unsigned i = 0; i + sizeof ace_signature <= size; i++) {
            if (memcmp(window + i, ace_signature, sizeof ace_signature) != 0)
                continue;
            long candidate = start + (long)i - (long)kept - 7;
            if (candidate < 0)
                continue;
            if (probe_main_header(candidate)) {
                set_archive_state();
                return true;
            }
        }

        memmove(window, window + size / 2, size / 2);
        kept = size / 2;
        // A region that claims more bytes than the file holds ends the search too.
        if (got == 0 || total >= (long)package_archive_size || total >= ACE_SEARCH_LIMIT)
            return false;
    }
}

unsigned ace_read_data(void* buffer, unsigned count)
{
    if (extraction_error_code != 0 || count == 0 || ace_skip_count == 0)
        return 0;
    unsigned asked = count;
    unsigned total = 0;
    unsigned char* fill = static_cast<unsigned char*>(buffer);
    do {
        unsigned n = count < ace_skip_count ? count : ace_skip_count;
        ace_skip_count -= n;
        clearerr(own_executable_stream);
        total += ace_read(fill, n);
        if (ferror(own_executable_stream)) {
            install_error_box("\nRead error\n");
            extraction_error_code = 6;
        }
        count -= n;
        fill += n;
    } while (extraction_error_code == 0 && count != 0 && ace_skip_count != 0);
    return total < asked ? total : asked;
}
