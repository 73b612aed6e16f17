// CGL, the Mac's OpenGL context calls, as a thin layer over GLX: a context made
// here is a GLX context with a 1x1 pbuffer of its own; the context that SDL made
// current is taken over as it is (CGLGetCurrentContext), drawing into SDL's
// window. One CGL context may be current on several threads, which GLX does not
// allow: every thread after the first gets a GLX context of its own sharing the
// first one's objects, on the same drawable. Also here: the renderer queries, the
// OpenGL framework bundle, and Apple's vertex array range (which Mesa lacks:
// the range is recorded per context, vertex arrays in it draw as client arrays).
#pragma once
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

namespace mac {

using CGLError = int;
inline constexpr CGLError kCGLNoError = 0;
inline constexpr CGLError kCGLBadAttribute = 10000;
inline constexpr CGLError kCGLBadPixelFormat = 10002;
inline constexpr CGLError kCGLBadRendererInfo = 10003;
inline constexpr CGLError kCGLBadContext = 10004;
inline constexpr CGLError kCGLBadDisplay = 10006;
inline constexpr CGLError kCGLBadValue = 10008;
inline constexpr CGLError kCGLBadEnumeration = 10010;

struct _CGLContextObject;
using CGLContextObj = _CGLContextObject*;
struct _CGLPixelFormatObject;
using CGLPixelFormatObj = _CGLPixelFormatObject*;
struct _CGLRendererInfoObject;
using CGLRendererInfoObj = _CGLRendererInfoObject*;

using CGLPixelFormatAttribute = int;
inline constexpr CGLPixelFormatAttribute kCGLPFAAllRenderers = 1;
inline constexpr CGLPixelFormatAttribute kCGLPFANoRecovery = 72;
inline constexpr CGLPixelFormatAttribute kCGLPFAAccelerated = 73;

inline constexpr int kCGLCPSwapInterval = 222;
inline constexpr int kCGLCEMPEngine = 313;
inline constexpr int kCGLRPVideoMemory = 120;

CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* pixelFormat,
                              GLint* count);
CGLError CGLDestroyPixelFormat(CGLPixelFormatObj pixelFormat);
CGLError CGLCreateContext(CGLPixelFormatObj pixelFormat, CGLContextObj share, CGLContextObj* context);
CGLError CGLDestroyContext(CGLContextObj context);
CGLError CGLSetCurrentContext(CGLContextObj context);
CGLContextObj CGLGetCurrentContext();
// Detaches the context from its drawable; drawing goes nowhere until it gets one.
CGLError CGLClearDrawable(CGLContextObj context);
CGLError CGLSetParameter(CGLContextObj context, int parameter, const GLint* value);
CGLError CGLGetParameter(CGLContextObj context, int parameter, GLint* value);
CGLError CGLEnable(CGLContextObj context, int capability);
CGLError CGLIsEnabled(CGLContextObj context, int capability, GLint* enabled);

using CGDirectDisplayID = std::uint32_t;
using CGOpenGLDisplayMask = std::uint32_t;
CGDirectDisplayID CGMainDisplayID();
CGOpenGLDisplayMask CGDisplayIDToOpenGLDisplayMask(CGDirectDisplayID display);
CGLError CGLQueryRendererInfo(CGOpenGLDisplayMask mask, CGLRendererInfoObj* info, GLint* count);
// kCGLRPVideoMemory: bytes (at most 0x7FFFFFFF), 0 where the GL does not tell.
CGLError CGLDescribeRenderer(CGLRendererInfoObj info, GLint index, int property, GLint* value);
CGLError CGLDestroyRendererInfo(CGLRendererInfoObj info);

// The OpenGL framework as a bundle: only "/System/Library/Frameworks/OpenGL.framework"
// exists. Function names resolve to the GL library's functions and to the Apple
// extensions below; an unknown name gives null.
struct __CFBundle;
using CFBundleRef = __CFBundle*;
CFBundleRef CFBundleCreate(const char* path);
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, const char* name);
void CFRelease(CFBundleRef bundle);

// GL_VERTEX_ARRAY_RANGE_APPLE, GL_VERTEX_ARRAY_STORAGE_HINT_APPLE and the
// storage hint the driver gives (the framework's shared storage).
inline constexpr GLenum kVertexArrayRangeAPPLE = 0x851D;
inline constexpr GLenum kVertexArrayStorageHintAPPLE = 0x851F;
inline constexpr GLenum kStorageSharedAPPLE = 0x85BE;

}  // namespace mac

extern "C" {
void glVertexArrayRangeAPPLE(GLsizei length, GLvoid* pointer);
void glFlushVertexArrayRangeAPPLE(GLsizei length, GLvoid* pointer);
void glVertexArrayParameteriAPPLE(GLenum name, GLint value);
}

namespace mac {

// glEnableClientState and glDisableClientState as the framework has them: they
// know kVertexArrayRangeAPPLE and pass every other state to the GL.
void EnableClientState(GLenum state);
void DisableClientState(GLenum state);

namespace testing {
struct VertexArrayRange {
  const void* pointer = nullptr;
  std::size_t length = 0;
  GLint storageHint = 0;
  bool enabled = false;
  int flushes = 0;
};
// The range state of a context (as the calling thread sees it).
VertexArrayRange RangeOf(CGLContextObj context);
// Whether the calling thread has a GL context current with a drawable.
bool HasCurrentDrawable();
// GLX contexts made by this layer and alive (per-thread ones included).
int LiveGLXContexts();
}  // namespace testing

}  // namespace mac
