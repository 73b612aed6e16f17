/*
 * Implements the CGL calls on top of GLX. A CGL context is one object holding a primary GLX
 * context, plus further ones sharing its GL objects for other threads that make it current.
 * Contexts come from CGLCreateContext, or are adopted when CGLGetCurrentContext finds a GLX
 * context it does not know. One recursive lock guards the list of contexts and the private display
 * connection, and a thread-local pointer remembers the current object when no drawable is bound.
 * The Apple vertex array range calls only record their state, per context and thread.
 */
#include "mac/cgl.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Several threads draw through one display connection (under the driver lock,
// but Xlib must know before the first connection is opened).
__attribute__((constructor)) void InitXThreads() { XInitThreads(); }

}  // namespace

namespace mac {

// Holds handles only. CGLCreateContext copies both, so the format may be destroyed once the
// context is made.
struct _CGLPixelFormatObject {
  Display* dpy;
  GLXFBConfig config;
};

struct _CGLRendererInfoObject {
  GLint videoMemory;
};

// GLX lets a context be current in one thread at a time, so each further thread gets its own entry
// in others. ownsPrimary separates a primary created here, which is destroyed here, from an
// adopted one that is left to its maker.
struct _CGLContextObject {
  Display* dpy = nullptr;
  GLXFBConfig config = nullptr;
  GLXContext primary = nullptr;  // null once SDL has destroyed the context it adopted
  std::thread::id primaryThread;
  bool ownsPrimary = false;
  GLXDrawable drawable = 0;  // SDL's window, the own pbuffer, or 0 once cleared
  GLXPbuffer pbuffer = 0;
  std::map<std::thread::id, GLXContext> others;
  GLint swapInterval = 0;
  bool mpEngine = false;
  std::map<std::thread::id, testing::VertexArrayRange> ranges;
};

struct __CFBundle {
  void* library;
};

namespace {

// The lock is recursive because the vertex array range functions take it and then reach
// CGLGetCurrentContext, which takes it again. Contexts sit behind unique_ptr so that the handles
// given out survive growth of the list.
struct Layer {
  std::recursive_mutex lock;
  Display* own = nullptr;
  bool triedOpen = false;
  std::vector<std::unique_ptr<_CGLContextObject>> contexts;
};

Layer& L() {
  static Layer layer;
  return layer;
}

// Once a context's drawable has been cleared, GLX reports nothing current and this is the thread's
// only record of it.
thread_local CGLContextObj currentObject = nullptr;

Display* OwnDisplay() {
  Layer& l = L();
  if (!l.triedOpen) {
    // Set before the attempt, so a failed open is not retried and later calls get null at once.
    // Callers hold the layer lock.
    l.triedOpen = true;
    l.own = XOpenDisplay(nullptr);
  }
  return l.own;
}

GLXFBConfig ChooseConfig(Display* dpy) {
  const int wanted[][2] = {{GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT | GLX_WINDOW_BIT},
                           {GLX_RENDER_TYPE, GLX_RGBA_BIT},
                           {GLX_RED_SIZE, 8},
                           {GLX_GREEN_SIZE, 8},
                           {GLX_BLUE_SIZE, 8},
                           {GLX_ALPHA_SIZE, 8},
                           {GLX_DEPTH_SIZE, 24},
                           {GLX_STENCIL_SIZE, 8},
                           {GLX_DOUBLEBUFFER, True}};
  std::vector<int> list;
  for (const auto& pair : wanted) list.insert(list.end(), {pair[0], pair[1]});
  list.push_back(None);
  int n = 0;
  GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), list.data(), &n);
  if (configs == nullptr || n == 0) {
    // The second try drops the colour, depth, stencil, double buffer and window demands and asks
    // only for RGBA rendering to a pbuffer, which CGLCreateContext needs.
    const int fallback[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    if (configs) XFree(configs);
    configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), fallback, &n);
    if (configs == nullptr || n == 0) return nullptr;
  }
  // GLX sorts the matches best first. XFree releases only the array; the config handle remains
  // usable.
  GLXFBConfig chosen = configs[0];
  XFree(configs);
  return chosen;
}

// Asks the context for its config ID, then looks that ID up to get a handle. A null result leaves
// an adopted context without a config, and ThreadContext then cannot make contexts for further
// threads.
GLXFBConfig ConfigOfContext(Display* dpy, GLXContext context) {
  int id = 0;
  if (glXQueryContext(dpy, context, GLX_FBCONFIG_ID, &id) != Success) return nullptr;
  const int list[] = {GLX_FBCONFIG_ID, id, None};
  int n = 0;
  GLXFBConfig* configs = glXChooseFBConfig(dpy, DefaultScreen(dpy), list, &n);
  if (configs == nullptr) return nullptr;
  GLXFBConfig chosen = n > 0 ? configs[0] : nullptr;
  XFree(configs);
  return chosen;
}

// Finds the object a GLX context belongs to, whether as its primary or as another thread's
// context. Null for a foreign context is what triggers adoption in CGLGetCurrentContext.
CGLContextObj Owner(GLXContext glx) {
  for (auto& c : L().contexts) {
    if (c->primary == glx) return c.get();
    for (auto& [thread, other] : c->others) {
      if (other == glx) return c.get();
    }
  }
  return nullptr;
}

// Compares addresses without reading through the argument, so an unknown handle can be rejected
// without being dereferenced.
bool Known(CGLContextObj context) {
  for (auto& c : L().contexts) {
    if (c.get() == context) return true;
  }
  return false;
}

// The GLX context the calling thread uses for a CGL context.
GLXContext ThreadContext(CGLContextObj c) {
  const auto self = std::this_thread::get_id();
  if (c->primary != nullptr && c->primaryThread == self) return c->primary;
  if (auto it = c->others.find(self); it != c->others.end()) return it->second;
  if (c->config == nullptr) return nullptr;
  // Sharing with the primary lets textures and buffers made in one thread be used in another.
  GLXContext made = glXCreateNewContext(c->dpy, c->config, GLX_RGBA_TYPE, c->primary, True);
  if (made == nullptr) return nullptr;
  if (c->primary == nullptr) {
    c->primary = made;
    c->primaryThread = self;
    c->ownsPrimary = true;
  } else {
    c->others[self] = made;
  }
  return made;
}

void ReleaseCurrent() {
  if (glXGetCurrentContext() != nullptr) glXMakeCurrent(glXGetCurrentDisplay(), None, nullptr);
}

struct AppleFunction {
  const char* name;
  void* address;
};

}  // namespace

CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* pixelFormat,
                              GLint* count) {
  if (pixelFormat == nullptr || count == nullptr) return kCGLBadValue;
  *pixelFormat = nullptr;
  *count = 0;
  // The list ends at 0 and may be null. The accepted attributes carry no value after them, so the
  // loop can step by one.
  for (const CGLPixelFormatAttribute* a = attributes; a && *a; ++a) {
    if (*a != kCGLPFAAllRenderers && *a != kCGLPFANoRecovery && *a != kCGLPFAAccelerated) return kCGLBadAttribute;
  }
  std::lock_guard guard(L().lock);
  Display* dpy = OwnDisplay();
  if (dpy == nullptr) return kCGLBadDisplay;
  GLXFBConfig config = ChooseConfig(dpy);
  if (config == nullptr) return kCGLBadPixelFormat;
  *pixelFormat = new _CGLPixelFormatObject{dpy, config};
  *count = 1;
  return kCGLNoError;
}

CGLError CGLDestroyPixelFormat(CGLPixelFormatObj pixelFormat) {
  delete pixelFormat;
  return kCGLNoError;
}

CGLError CGLCreateContext(CGLPixelFormatObj pixelFormat, CGLContextObj share, CGLContextObj* context) {
  if (context == nullptr) return kCGLBadValue;
  *context = nullptr;
  if (pixelFormat == nullptr) return kCGLBadPixelFormat;
  std::lock_guard guard(L().lock);
  if (share != nullptr && !Known(share)) return kCGLBadContext;
  auto c = std::make_unique<_CGLContextObject>();
  c->dpy = pixelFormat->dpy;
  c->config = pixelFormat->config;
  // If the share context has lost its primary, the new one shares nothing.
  GLXContext shareWith = share ? share->primary : nullptr;
  c->primary = glXCreateNewContext(c->dpy, c->config, GLX_RGBA_TYPE, shareWith, True);
  if (c->primary == nullptr) return kCGLBadContext;
  c->primaryThread = std::this_thread::get_id();
  c->ownsPrimary = true;
  // The 1 by 1 pbuffer gives glXMakeCurrent a drawable to bind, as this context has no window.
  const int attributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
  c->pbuffer = glXCreatePbuffer(c->dpy, c->config, attributes);
  c->drawable = c->pbuffer;
  *context = c.get();
  L().contexts.push_back(std::move(c));
  return kCGLNoError;
}

CGLError CGLDestroyContext(CGLContextObj context) {
  std::lock_guard guard(L().lock);
  auto& all = L().contexts;
  auto it = std::find_if(all.begin(), all.end(), [&](auto& c) { return c.get() == context; });
  if (it == all.end()) return kCGLBadContext;
  _CGLContextObject& c = **it;
  if (Owner(glXGetCurrentContext()) == context) ReleaseCurrent();
  for (auto& [thread, other] : c.others) glXDestroyContext(c.dpy, other);
  // An adopted primary is skipped, because it belongs to SDL.
  if (c.ownsPrimary && c.primary) glXDestroyContext(c.dpy, c.primary);
  if (c.pbuffer) glXDestroyPbuffer(c.dpy, c.pbuffer);
  if (currentObject == context) currentObject = nullptr;
  all.erase(it);
  return kCGLNoError;
}

CGLError CGLSetCurrentContext(CGLContextObj context) {
  std::lock_guard guard(L().lock);
  if (context == nullptr) {
    ReleaseCurrent();
    currentObject = nullptr;
    return kCGLNoError;
  }
  if (!Known(context)) return kCGLBadContext;
  // Set before the drawable test, so a cleared context still counts as current in
  // CGLGetCurrentContext although no GLX context is bound.
  currentObject = context;
  const GLXDrawable drawable = context->drawable;
  if (drawable == 0) {
    ReleaseCurrent();
    return kCGLNoError;
  }
  GLXContext glx = ThreadContext(context);
  if (glx == nullptr) return kCGLBadContext;
  // glXMakeCurrent flushes the thread's current context, so repeating the same binding is skipped.
  if (glXGetCurrentContext() == glx && glXGetCurrentDrawable() == drawable) return kCGLNoError;
  return glXMakeCurrent(context->dpy, drawable, glx) ? kCGLNoError : kCGLBadContext;
}

CGLContextObj CGLGetCurrentContext() {
  std::lock_guard guard(L().lock);
  GLXContext glx = glXGetCurrentContext();
  if (glx == nullptr) return currentObject;  // current without a drawable, or none
  if (CGLContextObj owner = Owner(glx)) return currentObject = owner;
  // A context made by someone else (SDL): take it over as it is. A context SDL
  // made before on the same connection is gone with the window it drew to.
  Display* dpy = glXGetCurrentDisplay();
  for (auto& c : L().contexts) {
    if (c->dpy == dpy && !c->ownsPrimary) {
      // The object stays in the list, so handles to it still pass Known. With no drawable, making
      // it current succeeds but binds nothing.
      c->primary = nullptr;
      c->drawable = 0;
    }
  }
  // ownsPrimary keeps its default of false, so destroying this object does not destroy the foreign
  // context. The drawable is whatever is bound at this moment.
  auto c = std::make_unique<_CGLContextObject>();
  c->dpy = dpy;
  c->primary = glx;
  c->primaryThread = std::this_thread::get_id();
  c->drawable = glXGetCurrentDrawable();
  c->config = ConfigOfContext(dpy, glx);
  currentObject = c.get();
  L().contexts.push_back(std::move(c));
  return currentObject;
}

CGLError CGLClearDrawable(CGLContextObj context) {
  std::lock_guard guard(L().lock);
  if (context == nullptr || !Known(context)) return kCGLBadContext;
  context->drawable = 0;
  if (Owner(glXGetCurrentContext()) == context) ReleaseCurrent();
  return kCGLNoError;
}

CGLError CGLSetParameter(CGLContextObj context, int parameter, const GLint* value) {
  std::lock_guard guard(L().lock);
  if (context == nullptr || !Known(context)) return kCGLBadContext;
  if (value == nullptr) return kCGLBadValue;
  if (parameter != kCGLCPSwapInterval) return kCGLBadEnumeration;
  // Stored first, so CGLGetParameter returns the value even where the GL cannot apply it.
  context->swapInterval = *value;
  // Where the GL can change the interval, it does; elsewhere the value is kept.
  using SwapIntervalMESA = int (*)(unsigned);
  const char* extensions = glXQueryExtensionsString(context->dpy, DefaultScreen(context->dpy));
  // The MESA call acts on the context current in the calling thread, so it is made only when that
  // context belongs to this object.
  if (extensions && std::strstr(extensions, "GLX_MESA_swap_control") && Owner(glXGetCurrentContext()) == context) {
    auto set = reinterpret_cast<SwapIntervalMESA>(glXGetProcAddressARB(
        reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
    if (set) set(static_cast<unsigned>(*value));
  }
  return kCGLNoError;
}

CGLError CGLGetParameter(CGLContextObj context, int parameter, GLint* value) {
  std::lock_guard guard(L().lock);
  if (context == nullptr || !Known(context)) return kCGLBadContext;
  if (value == nullptr) return kCGLBadValue;
  if (parameter != kCGLCPSwapInterval) return kCGLBadEnumeration;
  *value = context->swapInterval;
  return kCGLNoError;
}

CGLError CGLEnable(CGLContextObj context, int capability) {
  std::lock_guard guard(L().lock);
  if (context == nullptr || !Known(context)) return kCGLBadContext;
  if (capability != kCGLCEMPEngine) return kCGLBadEnumeration;
  context->mpEngine = true;
  return kCGLNoError;
}

CGLError CGLIsEnabled(CGLContextObj context, int capability, GLint* enabled) {
  std::lock_guard guard(L().lock);
  if (context == nullptr || !Known(context)) return kCGLBadContext;
  if (enabled == nullptr) return kCGLBadValue;
  if (capability != kCGLCEMPEngine) return kCGLBadEnumeration;
  *enabled = context->mpEngine;
  return kCGLNoError;
}

CGDirectDisplayID CGMainDisplayID() { return 0x4272E6A1u; }

// The main display is bit 0. Any other ID gives an empty mask, which CGLQueryRendererInfo rejects.
CGOpenGLDisplayMask CGDisplayIDToOpenGLDisplayMask(CGDirectDisplayID display) {
  return display == CGMainDisplayID() ? 1u : 0u;
}

CGLError CGLQueryRendererInfo(CGOpenGLDisplayMask mask, CGLRendererInfoObj* info, GLint* count) {
  if (info == nullptr || count == nullptr) return kCGLBadValue;
  *info = nullptr;
  *count = 0;
  std::lock_guard guard(L().lock);
  Display* dpy = OwnDisplay();
  if (dpy == nullptr || (mask & 1u) == 0) return kCGLBadDisplay;
  GLint memory = 0;
  const char* extensions = glXQueryExtensionsString(dpy, DefaultScreen(dpy));
  if (extensions && std::strstr(extensions, "GLX_MESA_query_renderer")) {
    using QueryRenderer = Bool (*)(Display*, int, int, int, unsigned*);
    auto query = reinterpret_cast<QueryRenderer>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXQueryRendererIntegerMESA")));
    unsigned megabytes = 0;
    constexpr int kVideoMemoryMESA = 0x8187;  // GLX_RENDERER_VIDEO_MEMORY_MESA
    if (query && query(dpy, DefaultScreen(dpy), 0, kVideoMemoryMESA, &megabytes)) {
      // 256 MB becomes 268435456 bytes. 2048 MB would be 2147483648, one more than a GLint holds,
      // and is clamped to 2147483647. Without the extension memory stays 0.
      const unsigned long long bytes = static_cast<unsigned long long>(megabytes) << 20;
      memory = static_cast<GLint>(std::min<unsigned long long>(bytes, INT_MAX));
    }
  }
  *info = new _CGLRendererInfoObject{memory};
  *count = 1;
  return kCGLNoError;
}

CGLError CGLDescribeRenderer(CGLRendererInfoObj info, GLint index, int property, GLint* value) {
  if (info == nullptr || index != 0) return kCGLBadRendererInfo;
  if (value == nullptr) return kCGLBadValue;
  if (property != kCGLRPVideoMemory) return kCGLBadEnumeration;
  *value = info->videoMemory;
  return kCGLNoError;
}

CGLError CGLDestroyRendererInfo(CGLRendererInfoObj info) {
  delete info;
  return kCGLNoError;
}

CFBundleRef CFBundleCreate(const char* path) {
  if (path == nullptr || std::string_view(path) != "/System/Library/Frameworks/OpenGL.framework") return nullptr;
  // The one accepted framework path is served by the system's libGL. RTLD_LOCAL keeps this load
  // from adding its symbols to the global scope, so they are reached through the handle.
  void* library = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
  return library ? new __CFBundle{library} : nullptr;
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, const char* name) {
  if (bundle == nullptr || name == nullptr) return nullptr;
  static const AppleFunction apple[] = {
      {"glVertexArrayRangeAPPLE", reinterpret_cast<void*>(&glVertexArrayRangeAPPLE)},
      {"glFlushVertexArrayRangeAPPLE", reinterpret_cast<void*>(&glFlushVertexArrayRangeAPPLE)},
      {"glVertexArrayParameteriAPPLE", reinterpret_cast<void*>(&glVertexArrayParameteriAPPLE)},
  };
  // These names are matched first so that they resolve to the functions defined below. Other names
  // are looked up in libGL and give null when missing.
  for (const AppleFunction& f : apple) {
    if (std::strcmp(f.name, name) == 0) return f.address;
  }
  return dlsym(bundle->library, name);
}

void CFRelease(CFBundleRef bundle) {
  if (bundle == nullptr) return;
  // The library may be unloaded when its last handle closes, so pointers that came from dlsym must
  // not be used after this.
  dlclose(bundle->library);
  delete bundle;
}

namespace {

testing::VertexArrayRange* CurrentRange() {
  CGLContextObj c = CGLGetCurrentContext();
  // The first use by a thread creates an empty record. The caller must hold the layer lock while
  // it uses the pointer. Looking up the current context may also adopt one made by SDL.
  return c ? &c->ranges[std::this_thread::get_id()] : nullptr;
}

}  // namespace

void EnableClientState(GLenum state) {
  if (state != kVertexArrayRangeAPPLE) return glEnableClientState(state);
  std::lock_guard guard(L().lock);
  if (auto* r = CurrentRange()) r->enabled = true;
}

void DisableClientState(GLenum state) {
  if (state != kVertexArrayRangeAPPLE) return glDisableClientState(state);
  std::lock_guard guard(L().lock);
  if (auto* r = CurrentRange()) r->enabled = false;
}

namespace testing {

VertexArrayRange RangeOf(CGLContextObj context) {
  std::lock_guard guard(L().lock);
  if (context == nullptr || !Known(context)) return {};
  // Uses find rather than operator[], so asking leaves no new record behind. The answer concerns
  // the calling thread.
  auto it = context->ranges.find(std::this_thread::get_id());
  return it == context->ranges.end() ? VertexArrayRange{} : it->second;
}

bool HasCurrentDrawable() { return glXGetCurrentContext() != nullptr && glXGetCurrentDrawable() != 0; }

int LiveGLXContexts() {
  std::lock_guard guard(L().lock);
  int n = 0;
  // Adopted primaries are left out; the others were made here and are destroyed with their object.
  for (auto& c : L().contexts) n += (c->ownsPrimary && c->primary ? 1 : 0) + static_cast<int>(c->others.size());
  return n;
}

}  // namespace testing

}  // namespace mac

extern "C" {

void glVertexArrayRangeAPPLE(GLsizei length, GLvoid* pointer) {
  std::lock_guard guard(mac::L().lock);
  if (auto* r = mac::CurrentRange()) {
    r->pointer = pointer;
    // A negative length is stored as 0, since converting it to size_t would give a huge range.
    r->length = length < 0 ? 0 : static_cast<std::size_t>(length);
  }
}

void glFlushVertexArrayRangeAPPLE(GLsizei, GLvoid*) {
  std::lock_guard guard(mac::L().lock);
  // The arguments are ignored; only the number of flushes is kept.
  if (auto* r = mac::CurrentRange()) ++r->flushes;
}

void glVertexArrayParameteriAPPLE(GLenum name, GLint value) {
  std::lock_guard guard(mac::L().lock);
  if (name != mac::kVertexArrayStorageHintAPPLE) return;
  if (auto* r = mac::CurrentRange()) r->storageHint = value;
}

}  // extern "C"
