/*
 * Compiles a vertex and a fragment source, links them and sets uniforms by name. A program handle
 * of 0 means nothing is linked. The setters write to whichever program is current, so use() has to
 * come before them.
 */
#include "platform/gl/ShaderProgram.h"

#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"

namespace engine::gl {
namespace {

// The same shader text compiles as desktop GLSL 3.30 and as GLSL ES 3.00 (WebGL 2).
#if defined(__EMSCRIPTEN__)
constexpr const char* kVersion = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
// GLSL wants the version line first, so compile puts it ahead of the whole source, including any
// defines the caller has put in front.
constexpr const char* kVersion = "#version 330 core\nprecision highp float;\nprecision highp int;\n";
#endif

GLuint compile(const std::string& name, GLenum stage, const std::string& source) {
    const GLuint shader = glCreateShader(stage);
    const std::string full = kVersion + source;
    const char* text = full.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The extra zeroed byte keeps the text terminated even if the driver reports a length of
        // 0.
        std::vector<char> log(static_cast<std::size_t>(length) + 1);
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        Log::error("renderer: shader " + name + (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                   " doesn't compile: " + log.data());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::build(const std::string& name, const std::string& vertex, const std::string& fragment) {
    const GLuint vs = compile(name, GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragment);
    // Both stages are compiled before this test, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    // The old program goes only once both stages compile: a compile error leaves it usable, while
    // a link error leaves none.
    if (program_) glDeleteProgram(program_);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Attached shaders are only marked here; they go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        Log::error("renderer: shader " + name + " doesn't link: " + log);
        glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    return true;
}

void ShaderProgram::set(const char* name, const glm::mat4& m) const {
    glUniformMatrix4fv(uniform(name), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace engine::gl
