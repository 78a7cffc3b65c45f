// The bit reader: packed data arrive in 4 KiB pieces; at each refill the last two words
// move to the front and 4088 new bytes follow them. Bytes that a short read does not
// deliver keep their previous content.
#include "ace/ace_reader.h"
#include "ace/dec_state.h"

void dec_prime_bits()
{
    ace_read_data(dec_bit_buffer, DEC_BIT_BUFFER_WORDS * 4);
    dec.bits.hold = ((std::uint64_t)dec_word(0) << 32) | dec_word(1);
    dec.bits.have = 64;
    dec.bits.next_word = 2;
}

void dec_refill_bits()
{
    std::memcpy(dec_bit_buffer, dec_bit_buffer + DEC_REFILL_INDEX, 8);
    ace_read_data(dec_bit_buffer + 2, (DEC_BIT_BUFFER_WORDS - 2) * 4);
}
