#pragma once
#include <string>

// Plays a sound file and returns when it has ended: through the first of pw-play,
// paplay and aplay found on PATH, started without a shell with the file as its
// argument. A player still running after timeoutMs is stopped. Every attempt
// writes the trace line "sound: <file> (<outcome>)". Nothing is shown to the user:
// a missing file, no player or a failing player only give false.
bool playSoundFile(const std::string& file, int timeoutMs = 60000);

// Plays a sound file as playSoundFile does, but its player runs on a thread of its
// own: the caller only looks for the file and the player. Sounds play one at a
// time, in turn; while one plays, at most three wait, and a sound asked for beyond
// them is dropped (said in the trace).
void queueSoundFile(const std::string& file, int timeoutMs = 60000);

// The program ends: stops the queued sound that plays (waiting a moment for its
// player to go) and drops those waiting; later ones are not played.
void stopSounds();
