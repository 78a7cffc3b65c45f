// The product's setup command file, run through CMD.EXE in an invisible child session.
#pragma once

// 0 when the session ran and its end arrived; 1 after a failure (already shown).
int run_setup_session(const char* parameters);
