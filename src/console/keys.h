// The keyboard: one key at a time, without echo.
#pragma once

// Waits for the answer to a yes/no question: 's' or 'n', from S, s, N or n.
// Other keys, function and cursor keys whole, are ignored. When input ends
// or fails the answer is 'n'.
char read_answer();
