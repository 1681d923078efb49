/*
 * Lists the audio outputs of each output system and of the program's own ALSA back end, and can do
 * that listing on a thread of its own. ListOutputs fills a listing; OutputLookout::Ask starts a
 * detached thread that runs it and stores the result in the shared State, and Take hands that
 * result to the caller once. The thread keeps its own share of State, so it may outlive the
 * lookout.
 */
#include "sound/OutputLookout.h"

#include "audio/AlsaOutput.h"
#include "platform/AlsaPcm.h"
#include "platform/AudioOutputApi.h"

#include <algorithm>
#include <mutex>
#include <thread>

void ListOutputs(OutputListing& listing)
{
    // Probing a system without devices is no error worth a line on the
    // terminal; the trace says what was tried and found.
    AlsaQuietErrors quiet;
    listing.trace.push_back("Audio back ends tried: JACK, PulseAudio, ALSA, own ALSA output");
    for (const OutputSystem& system : OutputSystems) {
        std::unique_ptr<AudioOutputApi> api = CreateAudioApi(system.api);
        const unsigned count = api->DeviceCount();
        listing.trace.push_back(std::string("Audio back end ") + system.prefix +
                                std::to_string(count) + " devices");
        for (unsigned d = 0; d < count; ++d) {
            const AudioDeviceInfo info = api->DeviceInfo(d);
            ListedOutput output;
            output.name = info.name;
            std::replace(output.name.begin(), output.name.end(), '\\', '|');
            output.name.insert(0, system.prefix);
            output.index = static_cast<int32_t>(d);
            output.api = static_cast<int32_t>(system.api);
            output.isDefault = info.isDefaultOutput;
            // Usable only when probed, with at least two output channels and 44100 among its
            // rates; a mono device is listed but not usable.
            output.usable = info.probed && info.outputChannels > 1 &&
                            std::find(info.sampleRates.begin(), info.sampleRates.end(), 44100u) !=
                                info.sampleRates.end();
            listing.outputs.push_back(std::move(output));
        }
    }
    for (const AlsaOutputDevice& own : ListAlsaOutputDevices()) {
        ListedOutput output;
        output.name = own.name;
        output.index = static_cast<int32_t>(own.index);
        output.api = OwnAlsaOutputApi;
        // The own back end's outputs count as usable without being probed, and none is marked the
        // default.
        output.usable = true;
        listing.outputs.push_back(std::move(output));
    }
}

struct OutputLookout::State {
    std::mutex mutex;
    bool listing = false; // a thread lists now
    std::optional<OutputListing> done;
};

OutputLookout::OutputLookout() : state_(std::make_shared<State>()) {}

OutputLookout::~OutputLookout() = default;

void OutputLookout::Ask()
{
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // While a thread lists, a further Ask does nothing, so at most one listing thread runs per
        // lookout.
        if (state_->listing)
            return;
        state_->listing = true;
    }
    // Detached: a server that stalls may hold the thread for good, and the
    // program must end without it.
    std::thread([state = state_] {
        OutputListing listing;
        try {
            ListOutputs(listing);
        } catch (const RtAudioError&) {
            // What could be listed stays listed.
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        // A listing that Take has not collected is replaced by the newer one.
        state->done = std::move(listing);
        state->listing = false;
    }).detach();
}

std::optional<OutputListing> OutputLookout::Take()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::optional<OutputListing> done = std::move(state_->done);
    // An optional that has been moved from still holds a value, so it is emptied here: a second
    // Take answers empty until the next listing is done.
    state_->done.reset();
    return done;
}
