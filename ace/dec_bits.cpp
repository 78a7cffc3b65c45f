// The bit reader: packed data arrive in 4 KiB pieces; two words are carried over at each
// refill so that the window can always be formed from the current and the next word.
// Bytes that a short read does not deliver keep their previous content.
#include "ace/ace_reader.h"
#include "ace/dec_state.h"

void dec_prime_bits()
{
    ace_read_data(dec_bit_buffer, DEC_BIT_BUFFER_WORDS * 4);
    dec.window = dec_word(0);
    dec.word_index = 0;
    dec.bit_offset = 0;
}

void dec_refill_bits()
{
    dec.word_index -= DEC_REFILL_INDEX;
    std::memcpy(dec_bit_buffer, dec_bit_buffer + DEC_REFILL_INDEX, 8);
    ace_read_data(dec_bit_buffer + 2, (DEC_BIT_BUFFER_WORDS - 2) * 4);
}
