// Breaks in the music an output plays. Each block a driver writes should
// follow on from the end of the one before; when it is heard later than
// that, the output was held up in between (it ran dry, or the server
// stalled with sound still queued) and what is still queued comes that much
// later. Which of those breaks are said, and how: the judgement alone, on
// plain times, so that it can be tried on recorded sequences.
#ifndef DEMO_SOUND_GAPS_H
#define DEMO_SOUND_GAPS_H

#include <stdint.h>

#include <string>

// Forgets every block (a new start of the output).
void sound_gaps_reset(void);

// A block written at now_us, whose first sample is heard at first_heard_us
// (the output's latency report) and which lasts length_us. Returns the
// hold-up before it (0: none), and sets *line to what is to be said on
// standard error now, or to "".
//
// Gaps shorter than 10 ms are the jitter of the latency reports, and none is
// said during the output's start: the first 3 s after its first block, and
// until its latency reports have been live (a latency above zero) for 2 s.
// A server may start a stream late and report nothing queued until its
// timing reports catch up, seconds in; the reports' jumps then are not gaps
// in what is heard. Lines come at most once a second, the gaps in between
// counted into the next one.
uint64_t sound_gaps_written(uint64_t now_us, uint64_t first_heard_us, uint64_t length_us,
                            std::string *line);

#endif
