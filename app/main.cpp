// ARBORVANCE: start-up in the order the threads and callbacks depend on.
#include <GL/freeglut.h>
#include <stk/Stk.h>
#include <stk/Thread.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <vector>

#include "app/device_list.h"
#include "app/globals.h"
#include "app/growth_control.h"
#include "app/midi_source.h"
#include "app/open_window.h"
#include "app/options.h"
#include "app/recording.h"
#include "app/rig_watch.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "core/failure.h"
#include "sound/audio_callback.h"
#include "sound/my_audio.h"
#include "sound/synthetizer.h"
#include "view/camera.h"
#include "view/frame_pacing.h"
#include "view/full_screen.h"

int main(int argc, char** argv) {
  Options options;
  const int parsed = parseOptions(argc, argv, std::getenv("ARBORVANCE_MIDI"), options, std::cout, std::cerr);
  if (parsed >= 0) return parsed;
  if (options.list) return printDeviceList(std::cout);
  setListenChannel(options.channel);
  loadMidiFile(options, std::getenv("ARBORVANCE_MIDI_FILE_DELAY"));
  watchStopSignals();
  setFailureEnd(shutDown);
  Recorder* recorder = startRecording(options.record);

  stk::Thread growthThread;
  if (!growthThread.start(growth, nullptr)) {
    std::fprintf(stderr, "Error when creating growth thread!\n");
    shutDown(1);
  }
  stk::Thread cameraThread;
  if (!cameraThread.start(movecamera, nullptr)) shutDown(1);

  std::vector<char*> glutArgv;
  for (std::string& arg : options.glutArgs) glutArgv.push_back(arg.data());
  int glutArgc = static_cast<int>(glutArgv.size());
  glutInit(&glutArgc, glutArgv.data());
  // Closing the window returns from the main loop, so the piece ends through
  // its shutdown steps instead of exiting from inside the window library.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  openLandscapeWindow();
  startFramePacing(options.maxFps);
  if (options.fullscreen) setFullScreen(true);

  stk::Stk::setSampleRate(44100.0);
  stk::Stk::setRawwavePath("rawwaves/");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  g_midiQ.init();
  for (int i = 0; i < kVoices; ++i) {
    g_synth[i] = new Synthetizer;
    g_soundNote[i] = -1;
  }

  MyMidi* midi = startMidiSource(options);
  addShutdownStep(stopMidiSource);

  MyAudio audio(2, 44100.0f, 512);
  audio.setup(audioCallback, recorder, options.audioDevice);
  audio.start();
  addShutdownStep([&audio] { audio.stop(); });
  // The watcher reopens what it watches, so it stops before the stream and the input.
  startRigWatch(midi, audio, options.midi);
  addShutdownStep(stopRigWatch);

  plantTrees();
  uploadClouds();
  uploadGrass();
  glDisable(GL_TEXTURE_2D);
  playMidiFile();

  glutMainLoop();
  // The window was closed: the same way out as "q".
  shutDown(1);
}
