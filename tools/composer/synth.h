// The composer's instruments, synthesised from nothing but arithmetic: no
// sample files. Each function returns a finished XM instrument (sample,
// tuning, loop, envelope).
#ifndef COMPOSER_SYNTH_H
#define COMPOSER_SYNTH_H

#include "xm.h"

namespace synth {

xm::Instrument kick();
xm::Instrument snare();
xm::Instrument hihat_closed();
xm::Instrument hihat_open();
xm::Instrument knock();
xm::Instrument bass();
xm::Instrument pad();
xm::Instrument lead();
xm::Instrument pluck();
xm::Instrument crash();
xm::Instrument heart();
xm::Instrument riser();

}  // namespace synth

#endif
