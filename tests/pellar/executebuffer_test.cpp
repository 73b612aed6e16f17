// The shared vertex pool on the real GL: pieces aligned with their heap block
// before them, reused after freeing, drawn from as vertex arrays; the options
// that switch it off; devices and threads sharing it.
#include <set>
#include <thread>

#include "GLFixture.h"
#include "wine/memory.h"

namespace {

using pellar_test::HostD3D;
using pellar_test::TestSurface;

class PoolTest : public pellar_test::GLDriverTest {
 protected:
  void ConfigureMore() override {
    wine::testing::SetRegistryValue(pellar_test::kDriverKey, "NV_VAR", std::string("yes") + '\0');
    wine::testing::SetRegistryValue(pellar_test::kDriverKey, "AGPVertexRam", ram + '\0');
  }
  void SetUp() override {
    GLDriverTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CreateDriverObject();
    HostD3D::Register();
    ASSERT_EQ(primary.Create(&ddraw), DD_OK);
    D3DHAL_CONTEXTCREATEDATA data{&ddraw, &primary.lcl, nullptr, 1, 0, -1};
    PELLAR_SDLGL_ContextCreate(&data);
    ASSERT_EQ(data.ddrval, DD_OK);
    device = reinterpret_cast<GLContextRecord*>(data.dwhContext);
  }
  void TearDown() override {
    if (device) {
      D3DHAL_CONTEXTDESTROYDATA data{reinterpret_cast<UINT_PTR>(device), -1};
      PELLAR_SDLGL_ContextDestroy(&data);
    }
    GLDriverTest::TearDown();
  }
  const WINEGL_D3DCALLBACKS& Table() { return PELLAR_SDLGL_D3D_driver_callbacks; }

  std::string ram = "1";
  DDRAWI_DIRECTDRAW_GBL ddraw{1, nullptr, nullptr};
  TestSurface primary{DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE, 64, 48};
  GLContextRecord* device = nullptr;
};

TEST_F(PoolTest, PiecesAreAlignedCarryTheirBlockAndAreReusedAfterFreeing) {
  ASSERT_TRUE(Table().HaveAGP());
  EXPECT_TRUE(Table().HaveVBO());
  std::set<std::uintptr_t> seen;
  std::vector<void*> pieces;
  for (std::size_t size : {1u, 31u, 32u, 33u, 1000u, 4096u}) {
    void* p = Table().AllocAGP(device, size);
    ASSERT_NE(p, nullptr);
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    EXPECT_EQ(address % 32, 0u);
    std::uintptr_t block = 0;
    std::memcpy(&block, static_cast<std::byte*>(p) - sizeof(void*), sizeof block);
    EXPECT_LE(block, address - sizeof(void*));
    EXPECT_GT(block + 67, address);
    std::memset(p, 0xAB, size);  // the whole piece is writable
    EXPECT_TRUE(seen.insert(address).second);
    pieces.push_back(p);
  }
  // The GL knows the pool: a 1 MiB range with shared storage, in this device.
  const mac::testing::VertexArrayRange range = mac::testing::RangeOf(masterCGLContextObj);
  EXPECT_EQ(range.length, 1u << 20);
  EXPECT_EQ(range.storageHint, static_cast<GLint>(mac::kStorageSharedAPPLE));
  const auto base = reinterpret_cast<std::uintptr_t>(range.pointer);
  for (std::uintptr_t a : seen) EXPECT_TRUE(a >= base && a < base + (1u << 20));

  void* third = pieces[2];
  Table().FreeAGP(device, third);
  EXPECT_EQ(Table().AllocAGP(device, 32), third);
  EXPECT_EQ(Table().AllocAGP(device, 2u << 20), nullptr);     // larger than the pool
  EXPECT_EQ(Table().AllocAGP(device, SIZE_MAX - 8), nullptr);  // its size plus slack would wrap
  Table().EnableRenderAGP(device);
  EXPECT_TRUE(mac::testing::RangeOf(masterCGLContextObj).enabled);
  Table().FlushAGP(device, 64, pieces[0]);
  EXPECT_EQ(mac::testing::RangeOf(masterCGLContextObj).flushes, 1);
  Table().DisableRenderAGP(device);
  EXPECT_FALSE(mac::testing::RangeOf(masterCGLContextObj).enabled);
  // The last piece freed while the device lives keeps the pool.
  for (void* p : pieces) Table().FreeAGP(device, p);
  EXPECT_EQ(wine::testing::LiveVirtualBlocks(), 1);
}

TEST_F(PoolTest, VerticesInThePoolDrawForReal) {
  auto* vertices = static_cast<GLfloat*>(Table().AllocAGP(device, 4 * 2 * sizeof(GLfloat)));
  ASSERT_NE(vertices, nullptr);
  // A quad over the left half of the window, in normalised coordinates.
  const GLfloat quad[] = {-1, -1, 0, -1, 0, 1, -1, 1};
  std::memcpy(vertices, quad, sizeof quad);
  PELLAR_SDLGL_D3dRenderLock(device);
  glDrawBuffer(GL_BACK);  // the primary draws to the front, which this GL cannot read back
  Table().EnableRenderAGP(device);
  glViewport(0, 0, 64, 48);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(1, 1, 1);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glDrawArrays(GL_QUADS, 0, 4);
  glDisableClientState(GL_VERTEX_ARRAY);
  Table().DisableRenderAGP(device);
  EXPECT_EQ(Pixel(10, 24, GL_BACK), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(Pixel(50, 24, GL_BACK), (std::array<int, 3>{0, 0, 0}));
  PELLAR_SDLGL_D3dRenderUnlock(device, TRUE);
  Table().FreeAGP(device, vertices);
}

TEST_F(PoolTest, ThreadsAllocatingAtOnceKeepTheCountsRight) {
  constexpr int kThreads = 4, kRounds = 200;
  // The pool and the device's range are set up here, so the threads only take and give back.
  void* first = Table().AllocAGP(device, 16);
  ASSERT_NE(first, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        void* p = Table().AllocAGP(device, 48);
        ASSERT_NE(p, nullptr);
        Table().FreeAGP(device, p);
      }
      mac::CGLSetCurrentContext(nullptr);
    });
  }
  for (auto& t : threads) t.join();
  Table().FreeAGP(device, first);
  // Every piece came back: the device is the pool's only user, and letting it go releases the block.
  D3DHAL_CONTEXTDESTROYDATA data{reinterpret_cast<UINT_PTR>(device), -1};
  PELLAR_SDLGL_ContextDestroy(&data);
  device = nullptr;
  EXPECT_EQ(wine::testing::LiveVirtualBlocks(), 0);
  EXPECT_EQ(wine::testing::LiveHeaps(), 0);
}

class PoolOffTest : public PoolTest {
 protected:
  void ConfigureMore() override {
    wine::testing::SetRegistryValue(pellar_test::kDriverKey, "ARB_VBO", std::string("no") + '\0');
  }
};

TEST_F(PoolOffTest, WithoutTheRangeOptionNothingIsAllocated) {
  EXPECT_FALSE(Table().HaveAGP());
  EXPECT_FALSE(Table().HaveVBO());
  EXPECT_EQ(Table().AllocAGP(device, 16), nullptr);
  EXPECT_EQ(wine::testing::LiveVirtualBlocks(), 0);
}

class NoPoolMemoryTest : public PoolTest {
 protected:
  void ConfigureMore() override {
    ram = "0";
    PoolTest::ConfigureMore();
  }
};

TEST_F(NoPoolMemoryTest, APoolOfNoMegabytesGivesNothingAndSaysNothing) {
  wine::DebugCapture log;
  EXPECT_EQ(Table().AllocAGP(device, 16), nullptr);
  EXPECT_TRUE(log.Messages().empty());
}

class FailedPoolTest : public PoolTest {
 protected:
  void ConfigureMore() override {
    PoolTest::ConfigureMore();
    wine::testing::FailVirtualAlloc(true);
  }
  void TearDown() override {
    wine::testing::FailVirtualAlloc(false);
    PoolTest::TearDown();
  }
};

TEST_F(FailedPoolTest, APoolThatCannotBeHadIsTriedOnceAndExplained) {
  wine::DebugCapture log;
  EXPECT_EQ(Table().AllocAGP(device, 16), nullptr);
  EXPECT_EQ(Table().AllocAGP(device, 16), nullptr);
  EXPECT_EQ(log.Count("no AGP memory could be allocated\n"), 1);
  EXPECT_EQ(log.Count("- may use system memory instead, which may reduce performance\n"), 1);
}

}  // namespace
