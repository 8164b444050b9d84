// The sixteen scenes, in the order the schedule names them by.
#include "demo.h"

// Each row's position is its index, so "black" is 0 and "knock" is 4, and inserting a row shifts
// those after it. More rows than DEMO_SCENES will not compile; fewer leave zeroed entries with
// null pointers at the end.
scene_t scenes[DEMO_SCENES] = {
    {"black", black_create, black_update, nullptr},
    {"fade", fade_create, fade_update, nullptr},
    {"hello", hello_create, hello_update, nullptr},
    {"jojo", jojo_create, jojo_update, nullptr},
    {"knock", knock_create, knock_update, nullptr},
    {"beat1", beat1_create, beat1_update, nullptr},
    {"beat2", beat2_create, beat2_update, nullptr},
    {"beat3", beat3_create, beat3_update, nullptr},
    {"lead1", lead1_create, lead1_update, nullptr},
    {"lead2", lead2_create, lead2_update, nullptr},
    {"heart", heart_create, heart_update, nullptr},
    {"cred1", cred1_create, cred1_update, nullptr},
    {"cred2", cred2_create, cred2_update, nullptr},
    {"cred3", cred3_create, cred3_update, nullptr},
    {"hal1", hal1_create, hal1_update, nullptr},
    {"hal2", hal2_create, hal2_update, nullptr},
};
