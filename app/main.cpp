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
#include "app/open_window.h"
#include "app/options.h"
#include "app/rig_watch.h"
#include "app/startup.h"
#include "midi/my_midi.h"
#include "sound/audio_callback.h"
#include "sound/my_audio.h"
#include "sound/synthetizer.h"
#include "view/camera.h"

int main(int argc, char** argv) {
  Options options;
  const int parsed = parseOptions(argc, argv, std::getenv("ARBORVANCE_MIDI"), options, std::cout, std::cerr);
  if (parsed >= 0) return parsed;
  if (options.list) return printDeviceList(std::cout);
  setListenChannel(options.channel);

  stk::Thread growthThread;
  if (!growthThread.start(growth, nullptr)) {
    std::fprintf(stderr, "Error when creating growth thread!\n");
    std::exit(1);
  }
  stk::Thread cameraThread;
  if (!cameraThread.start(movecamera, nullptr)) std::exit(1);

  std::vector<char*> glutArgv;
  for (std::string& arg : options.glutArgs) glutArgv.push_back(arg.data());
  int glutArgc = static_cast<int>(glutArgv.size());
  glutInit(&glutArgc, glutArgv.data());
  // Closing the window returns from the main loop, so the streams are shut
  // down in order instead of exiting from inside the window library.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  openLandscapeWindow();

  stk::Stk::setSampleRate(44100.0);
  stk::Stk::setRawwavePath("rawwaves/");
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  g_midiQ.init();
  for (int i = 0; i < kVoices; ++i) {
    g_synth[i] = new Synthetizer;
    g_soundNote[i] = -1;
  }

  MyMidi* midi = new MyMidi;
  midi->start(midiCallback, nullptr, options.midi, options.waitForMidi);

  MyAudio audio(2, 44100.0f, 512);
  audio.setup(audioCallback, nullptr, options.audioDevice);
  audio.start();
  startRigWatch(midi, audio, options.midi);

  plantTrees();
  uploadClouds();
  uploadGrass();
  glDisable(GL_TEXTURE_2D);

  glutMainLoop();

  stopRigWatch();
  audio.stop();
  // Close the MIDI input too, so no callback runs while static destructors
  // tear down the event queue.
  delete midi;
  return 0;
}
