#include "GlRamp.h"

#include <SDL_opengl.h>
#include <array>
#include <cstring>

namespace prismel {

// The GL entry points the pass uses, all looked up through SDL, which loaded
// the library its renderer draws with.
struct GlRamp::Gl {
  void(APIENTRY* GetIntegerv)(GLenum, GLint*);
  GLboolean(APIENTRY* IsEnabled)(GLenum);
  void(APIENTRY* Enable)(GLenum);
  void(APIENTRY* Disable)(GLenum);
  GLenum(APIENTRY* GetError)();
  void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
  void(APIENTRY* BindTexture)(GLenum, GLuint);
  void(APIENTRY* GenTextures)(GLsizei, GLuint*);
  void(APIENTRY* DeleteTextures)(GLsizei, const GLuint*);
  void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
  void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
  void(APIENTRY* Begin)(GLenum);
  void(APIENTRY* End)();
  void(APIENTRY* Vertex2f)(GLfloat, GLfloat);
  void(APIENTRY* TexCoord2f)(GLfloat, GLfloat);
  PFNGLACTIVETEXTUREPROC ActiveTexture;
  PFNGLCREATESHADERPROC CreateShader;
  PFNGLSHADERSOURCEPROC ShaderSource;
  PFNGLCOMPILESHADERPROC CompileShader;
  PFNGLGETSHADERIVPROC GetShaderiv;
  PFNGLDELETESHADERPROC DeleteShader;
  PFNGLCREATEPROGRAMPROC CreateProgram;
  PFNGLATTACHSHADERPROC AttachShader;
  PFNGLLINKPROGRAMPROC LinkProgram;
  PFNGLGETPROGRAMIVPROC GetProgramiv;
  PFNGLDELETEPROGRAMPROC DeleteProgram;
  PFNGLUSEPROGRAMPROC UseProgram;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
  PFNGLUNIFORM1IPROC Uniform1i;
  PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC GetFramebufferAttachmentParameteriv;

  // False when any entry point is missing.
  bool Load() {
    bool all = true;
    const auto get = [&all](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_GL_GetProcAddress(name));
      all = all && fn != nullptr;
    };
    get(GetIntegerv, "glGetIntegerv");
    get(IsEnabled, "glIsEnabled");
    get(Enable, "glEnable");
    get(Disable, "glDisable");
    get(GetError, "glGetError");
    get(Viewport, "glViewport");
    get(BindTexture, "glBindTexture");
    get(GenTextures, "glGenTextures");
    get(DeleteTextures, "glDeleteTextures");
    get(TexImage2D, "glTexImage2D");
    get(TexParameteri, "glTexParameteri");
    get(Begin, "glBegin");
    get(End, "glEnd");
    get(Vertex2f, "glVertex2f");
    get(TexCoord2f, "glTexCoord2f");
    get(ActiveTexture, "glActiveTexture");
    get(CreateShader, "glCreateShader");
    get(ShaderSource, "glShaderSource");
    get(CompileShader, "glCompileShader");
    get(GetShaderiv, "glGetShaderiv");
    get(DeleteShader, "glDeleteShader");
    get(CreateProgram, "glCreateProgram");
    get(AttachShader, "glAttachShader");
    get(LinkProgram, "glLinkProgram");
    get(GetProgramiv, "glGetProgramiv");
    get(DeleteProgram, "glDeleteProgram");
    get(UseProgram, "glUseProgram");
    get(GetUniformLocation, "glGetUniformLocation");
    get(Uniform1i, "glUniform1i");
    get(GetFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv");
    return all;
  }
};

namespace {

constexpr const char* kVertexShader = R"(#version 110
void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = gl_Vertex;
}
)";

// A channel sampled as c / 255 is the byte c again once rounded; its entry
// is the ramp's texel c, sampled at its centre.
constexpr const char* kFragmentShader = R"(#version 110
uniform sampler2D frame;
uniform sampler2D ramp;
float Mapped(float channel) {
  return texture2D(ramp, vec2((floor(channel * 255.0 + 0.5) + 0.5) / 256.0, 0.5)).r;
}
void main() {
  vec3 c = texture2D(frame, gl_TexCoord[0].xy).rgb;
  gl_FragColor = vec4(Mapped(c.r), Mapped(c.g), Mapped(c.b), 1.0);
}
)";

}  // namespace

GlRamp::GlRamp(SDL_Renderer* renderer) : renderer_(renderer), gl_(std::make_unique<Gl>()) {}

std::unique_ptr<GlRamp> GlRamp::Create(SDL_Renderer* renderer, std::string& why) {
  SDL_RendererInfo info{};
  if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::strcmp(info.name, "opengl") != 0) {
    why = "the renderer is not SDL's OpenGL one";
    return nullptr;
  }
  std::unique_ptr<GlRamp> ramp(new GlRamp(renderer));
  if (!ramp->Build(why)) return nullptr;
  return ramp;
}

GlRamp::~GlRamp() {
  // The renderer's context is still there: the target owning this goes first.
  if (program_ == 0 && rampTexture_ == 0) return;
  SDL_RenderFlush(renderer_);
  if (SDL_GL_GetCurrentContext() == nullptr) return;
  if (program_ != 0) gl_->DeleteProgram(program_);
  if (rampTexture_ != 0) gl_->DeleteTextures(1, &rampTexture_);
}

bool GlRamp::Build(std::string& why) {
  // SDL's GL renderer makes its context current for a flush.
  SDL_RenderFlush(renderer_);
  if (SDL_GL_GetCurrentContext() == nullptr) {
    why = "no current GL context";
    return false;
  }
  if (!gl_->Load()) {
    why = "GL lacks shaders";
    return false;
  }
  const auto compile = [&](GLenum kind, const char* source) -> GLuint {
    const GLuint shader = gl_->CreateShader(kind);
    if (shader == 0) return 0;
    gl_->ShaderSource(shader, 1, &source, nullptr);
    gl_->CompileShader(shader);
    GLint ok = GL_FALSE;
    gl_->GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    gl_->DeleteShader(shader);
    return 0;
  };
  const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  GLint linked = GL_FALSE;
  if (vertex != 0 && fragment != 0 && (program_ = gl_->CreateProgram()) != 0) {
    gl_->AttachShader(program_, vertex);
    gl_->AttachShader(program_, fragment);
    gl_->LinkProgram(program_);
    gl_->GetProgramiv(program_, GL_LINK_STATUS, &linked);
  }
  // Attached shaders live on with the program.
  if (vertex != 0) gl_->DeleteShader(vertex);
  if (fragment != 0) gl_->DeleteShader(fragment);
  if (linked != GL_TRUE) {
    why = "the ramp's shader does not build";
    return false;
  }
  frameUniform_ = gl_->GetUniformLocation(program_, "frame");
  rampUniform_ = gl_->GetUniformLocation(program_, "ramp");
  gl_->GenTextures(1, &rampTexture_);
  if (frameUniform_ < 0 || rampUniform_ < 0 || rampTexture_ == 0) {
    why = "the ramp's shader has no inputs";
    return false;
  }
  return true;
}

bool GlRamp::Apply(SDL_Texture* from, SDL_Texture* to, const GammaRamp& ramp, std::string& why) {
  // The output's size is the current target's: asked once `to` is the target.
  int width = 0, height = 0;
  if (SDL_SetRenderTarget(renderer_, to) != 0 || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    why = SDL_GetError();
    return false;
  }
  SDL_RenderFlush(renderer_);
  Gl& gl = *gl_;
  while (gl.GetError() != GL_NO_ERROR) {
  }
  // Everything the pass changes goes back as it was: SDL's renderer keeps its
  // own record of the GL state and would not set again what it believes set.
  GLint program = 0, active = 0, bound0 = 0, bound1 = 0, framebuffer = 0;
  std::array<GLint, 4> viewport{};
  gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
  gl.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
  gl.GetIntegerv(GL_VIEWPORT, viewport.data());
  gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  const GLboolean blend = gl.IsEnabled(GL_BLEND), scissor = gl.IsEnabled(GL_SCISSOR_TEST);
  gl.ActiveTexture(GL_TEXTURE1);
  gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound1);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound0);
  const GLboolean texturing0 = gl.IsEnabled(GL_TEXTURE_2D);

  // The frame's GL texture, as SDL binds it; SDL pads no texture where GL
  // takes any size, and only then do coordinates 0 to 1 cover it exactly.
  const auto name = [&](SDL_Texture* texture, GLint& out) {
    float texW = 0, texH = 0;
    if (SDL_GL_BindTexture(texture, &texW, &texH) != 0) return false;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &out);
    SDL_GL_UnbindTexture(texture);
    return out != 0 && texW == 1.0f && texH == 1.0f;
  };
  GLint frameTexture = 0, targetTexture = 0, attached = 0;
  const bool bound = name(from, frameTexture) && (to == nullptr || name(to, targetTexture));
  // The pass draws into `to` only, never into the frame it samples; the
  // window is GL's own framebuffer.
  if (bound && framebuffer != 0)
    gl.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  const bool usable = bound && (to == nullptr ? framebuffer == 0 : framebuffer != 0 && attached == targetTexture);
  if (usable) {
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, rampTexture_);
    if (!hasRamp_ || uploaded_ != ramp) {
      std::array<std::uint8_t, 256 * 4> texels{};
      for (std::size_t i = 0; i < ramp.size(); ++i) texels[4 * i] = texels[4 * i + 1] = texels[4 * i + 2] = ramp[i];
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      uploaded_ = ramp;
      hasRamp_ = true;
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, GLuint(frameTexture));
    gl.UseProgram(program_);
    gl.Uniform1i(frameUniform_, 0);
    gl.Uniform1i(rampUniform_, 1);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Viewport(0, 0, width, height);
    // Texel row r of the frame lands on row r of a target, stored alike; a
    // window keeps its top row last, and SDL's picture has it first.
    const float top = to == nullptr ? -1.0f : 1.0f;
    gl.Begin(GL_TRIANGLE_STRIP);
    gl.TexCoord2f(0, 0), gl.Vertex2f(-1, -top);
    gl.TexCoord2f(1, 0), gl.Vertex2f(1, -top);
    gl.TexCoord2f(0, 1), gl.Vertex2f(-1, top);
    gl.TexCoord2f(1, 1), gl.Vertex2f(1, top);
    gl.End();
  }
  gl.UseProgram(GLuint(program));
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, GLuint(bound1));
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, GLuint(bound0));
  (texturing0 ? gl.Enable : gl.Disable)(GL_TEXTURE_2D);
  gl.ActiveTexture(GLenum(active));
  (blend ? gl.Enable : gl.Disable)(GL_BLEND);
  (scissor ? gl.Enable : gl.Disable)(GL_SCISSOR_TEST);
  gl.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  const GLenum error = gl.GetError();
  if (!usable) {
    why = !bound ? "SDL gives no unpadded GL texture" : "the target's framebuffer is not the one bound";
    return false;
  }
  if (error != GL_NO_ERROR) {
    why = "GL error " + std::to_string(unsigned(error));
    return false;
  }
  return true;
}

}  // namespace prismel
