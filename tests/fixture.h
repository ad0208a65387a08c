#pragma once
// A fresh application on the headless desktop for each test, with the parent
// button window created as start-up creates it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "family/clone_form.h"
#include "family/main_form.h"
#include "ui/application.h"
#include "ui/backend/headless/headless.h"

namespace zorplin::testing {

class Family : public ::testing::Test {
 protected:
  void SetUp() override {
    desk.SetTime(12, 0, 0, 0);
    app = std::make_unique<ui::Application>(desk, std::vector<std::string>{"/opt/zorplin/zorplin"});
    app->title = "Zorplin";
    app->helpFile = "Zorplin.hlp";
  }

  void TearDown() override {
    app.reset();
    // Every native window went with its form.
    EXPECT_EQ(desk.NativeWindowCount(), 0u);
    EXPECT_EQ(desk.created, desk.destroyed);
  }

  // Creates the parent as start-up does and shows it as the loop does.
  TMainForm& Start() {
    parent = app->CreateForm<TMainForm>();
    parent->Show();
    desk.Pump();
    return *parent;
  }

  TCloneForm& Clone(size_t i) { return parent->CloneAt(i); }

  ui::headless::Desktop desk;
  std::unique_ptr<ui::Application> app;
  TMainForm* parent = nullptr;
};

}  // namespace zorplin::testing
