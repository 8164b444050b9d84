// The sixteen scenes, in the order the schedule names them by; what each
// shows; and the grey that the scenes set for every frame's clear.
#include "demo.h"

// Row order matters: scene_reload uses currentscene as the index here for the name and in
// sceneshows for the file, so a scene moved in one table must move in the other.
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

// The scenes find their row by name, so a name must match the one its create passes to show(). The
// grey of "fade" is a limit: from 0, steps of 5 reach 250 after 50 updates.
const sceneshow_t sceneshows[DEMO_SCENES] = {
    {"black", nullptr, 0},
    {"fade", "data/hello2.dat", 250},
    {"hello", nullptr, 255},
    {"jojo", "data/jojo2.dat", 255},
    {"knock", "data/knock2.dat", 255},
    {"beat1", "data/beattemp.dat", 0},
    {"beat2", "data/beat2.dat", 0},
    {"beat3", "data/beat3.dat", 255},
    {"lead1", "data/darkclouds.dat", 255},
    {"lead2", "data/lead2.dat", 255},
    {"heart", "data/heart.dat", 255},
    {"cred1", "data/tovrik.dat", 255},
    {"cred2", "data/ferolin.dat", 0},
    {"cred3", "data/eyezandrel.dat", 255},
    {"hal1", "data/redspin.dat", 255},
    {"hal2", "data/redspin2.dat", 0},
};

// Keeps its value across scene switches, which "fade" relies on: its create sets no grey, so the
// climb starts from what the scene before left.
unsigned char bg = 0;
