// ARBORVANCE: start-up in the order the threads and callbacks depend on.
#include <GL/freeglut.h>
#include <stk/Thread.h>

#include <cstdlib>
#include <iostream>

#include "app/device_list.h"
#include "app/growth_control.h"
#include "app/open_window.h"
#include "app/options.h"
#include "app/piece_files.h"
#include "app/rig.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/voices.h"
#include "core/clock.h"
#include "core/failure.h"
#include "render/film_render.h"
#include "sound/pipewire_jack.h"
#include "view/camera.h"

int main(int argc, char** argv) {
  Options options;
  // A result of 0 or more is the exit status, 0 after help or version and 2 after a bad option; -1
  // means carry on.
  const int parsed = parseOptions(argc, argv, std::getenv("ARBORVANCE_MIDI"), options, std::cout, std::cerr);
  if (parsed >= 0) return parsed;
  if (options.list) return printDeviceList(std::cout, options.audioApi);
  // Before any thread or client exists: the process may be replaced.
  runOnPipewireJackWhereBetter(options.audioApi, options.render.empty(), argv);
  watchStopSignals();
  setFailureEnd(shutDown);
  // shutDown does not return, so a film render never reaches the live rig, threads and window
  // below.
  if (!options.render.empty()) shutDown(renderFilm(options));

  // Declared outside the try block, so the rig and both thread objects still exist in the handler
  // and throughout the main loop.
  Rig rig(options, pieceClock());
  stk::Thread growthThread;
  stk::Thread cameraThread;
  try {
    setListenChannel(options.channel);
    rig.loadMidiFile(std::getenv("ARBORVANCE_MIDI_FILE_DELAY"));
    rig.startRecording();
    const PieceFiles files = findPieceFiles(std::getenv("ARBORVANCE_DATA"), programPath());
    if (!growthThread.start(growth, nullptr)) throw StartupError("Error when creating growth thread!\n");
    if (!cameraThread.start(movecamera, nullptr)) throw StartupError("");
    openWindow(options);
    rig.paceFrames();
    rig.openAudio();
    // The rate is asked for after openAudio because the stream may run at another than
    // --sample-rate named. The voices are made before the MIDI input opens and the audio starts.
    makeVoices(files.sounds, rig.sampleRate());
    rig.openMidiInput();
    rig.startAudio();
    rig.watch();
    buildScene({options.seed, options.replant, files.grass});
    rig.playMidiFile();
  } catch (const StartupError& error) {
    error.print();
    shutDown(error.status());
  }

  // Closing the window makes this return, because openWindow sets GLUT's close action so.
  glutMainLoop();
  // The window was closed: the same way out as "q".
  shutDown(1);
}
