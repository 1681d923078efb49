#pragma once
// Points the real libasound at an ALSA configuration the test writes itself,
// for the fixture's life, so that real ALSA runs without a sound card.
#include "platform/AlsaPcm.h"

#include "support/TempDir.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class AlsaTestConfig : public testing::Test {
protected:
    // Installs `config` (the text of an asound.conf) and the real library.
    void Install(const std::string& config)
    {
        SetAlsaBackend(&LibAsoundBackend());
        const char* old = std::getenv("ALSA_CONFIG_PATH");
        hadPath_ = old != nullptr;
        oldPath_ = old ? old : "";
        setenv("ALSA_CONFIG_PATH", dir_.Write("asound.conf", config).c_str(), 1);
        // Opening a JACK device must never start a server of its own.
        const char* noStart = std::getenv("JACK_NO_START_SERVER");
        hadNoStart_ = noStart != nullptr;
        oldNoStart_ = noStart ? noStart : "";
        setenv("JACK_NO_START_SERVER", "1", 1);
        snd_config_update_free_global();
    }
    // Installs a configuration with the one capture PCM `pcm`, listed as
    // `description`, whose input is the raw bytes `samples`: a file PCM over
    // the null device, which never paces its reader.
    void InstallFileCapture(const std::string& pcm, const std::string& description,
                            const std::string& samples)
    {
        const std::string in = dir_.Write(pcm + ".raw", samples);
        Install("pcm." + pcm + " {\n"
                "  type file\n"
                "  slave.pcm { type null }\n"
                "  file \"" + dir_.File(pcm + ".out") + "\"\n"
                "  infile \"" + in + "\"\n"
                "  format raw\n"
                "  hint { show on description \"" + description + "\" }\n"
                "}\n");
    }
    void TearDown() override
    {
        SetAlsaBackend(nullptr);
        if (hadPath_)
            setenv("ALSA_CONFIG_PATH", oldPath_.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
        if (hadNoStart_)
            setenv("JACK_NO_START_SERVER", oldNoStart_.c_str(), 1);
        else
            unsetenv("JACK_NO_START_SERVER");
        snd_config_update_free_global();
    }

    TempDir dir_;

private:
    bool hadPath_ = false, hadNoStart_ = false;
    std::string oldPath_, oldNoStart_;
};
