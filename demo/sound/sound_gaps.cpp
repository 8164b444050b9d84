// Breaks in the music an output plays, and which of them are said.
#include "sound_gaps.h"

#include <stdio.h>

namespace {

const uint64_t kGapUs = 10000;        // shorter: the latency reports' jitter
const uint64_t kStartUs = 3000000;    // after the first block
const uint64_t kLiveUs = 2000000;     // after the first latency above zero
const uint64_t kBetweenUs = 1000000;  // between two lines

uint64_t written_end_us;   // when the end of what was written is heard; 0: nothing yet
uint64_t settled_from_us;  // gaps are said from then on
bool reports_live;         // a latency above zero has been reported
uint64_t gaps_since_said, longest_gap_us, said_at_us;

std::string gap_line(uint64_t now_us, uint64_t gap_us) {
  gaps_since_said++;
  if (gap_us > longest_gap_us) longest_gap_us = gap_us;
  if (said_at_us && now_us - said_at_us < kBetweenUs) return "";
  char text[160];
  if (gaps_since_said == 1)
    snprintf(text, sizeof text, "sound: fell behind; the music had a gap of %llu ms",
             (unsigned long long)(longest_gap_us / 1000));
  else
    snprintf(text, sizeof text, "sound: fell behind %llu times; the music had gaps of up to %llu ms",
             (unsigned long long)gaps_since_said, (unsigned long long)(longest_gap_us / 1000));
  said_at_us = now_us;
  gaps_since_said = 0;
  longest_gap_us = 0;
  return text;
}

}  // namespace

void sound_gaps_reset(void) {
  written_end_us = 0;
  reports_live = false;
  gaps_since_said = longest_gap_us = said_at_us = 0;
}

uint64_t sound_gaps_written(uint64_t now_us, uint64_t first_heard_us, uint64_t length_us,
                            std::string *line) {
  line->clear();
  if (!written_end_us) settled_from_us = first_heard_us + kStartUs;
  if (!reports_live && first_heard_us > now_us) {
    reports_live = true;
    if (first_heard_us + kLiveUs > settled_from_us) settled_from_us = first_heard_us + kLiveUs;
  }
  uint64_t gap_us = 0;
  if (written_end_us && first_heard_us > written_end_us + kGapUs) {
    gap_us = first_heard_us - written_end_us;
    if (reports_live && first_heard_us > settled_from_us) *line = gap_line(now_us, gap_us);
  }
  written_end_us = first_heard_us + length_us;
  return gap_us;
}
