// A fresh row of trees and fresh shared state, for tests of code that reads
// the globals of the piece.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/globals.h"
#include "app/startup.h"
#include "core/scene_random.h"
#include "tests/support/gl_recorder.h"
#include "tests/support/release_trees.h"
#include "tree/draw_mode.h"
#include "tree/tree.h"
#include "view/camera.h"

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The literal drawing, whose calls the tests read; tests of the batched
    // drawing switch over.
    setDrawMode(DrawMode::immediate);
    glrec::reset();
    std::srand(7);
    releaseTrees();
    // The row as the piece plants it, from a seeded rand() whatever a test
    // before this one seeded the scene with.
    unseedScene();
    plantTrees();
    g_growth.store(0.0f);
    g_fastgrowth.store(0.0f);
    g_moveback.store(false);
    m_look_from.store(pt3d(0.0f, 0.0f, 0.8f));
  }
  void TearDown() override { releaseTrees(); }

  static int finishedDepth(const Tree& t) { return t.getType() == 1 ? 6 : 10; }
  // Draws a tree past its last level, so it reports done.
  static void finish(Tree& t) { t.draw(11); }
};
