// The programme source of the real-time benchmark (jalv_cpu.sh): a JACK client that starts the
// transport and plays a raw stereo file (32-bit float, interleaved, the server's sample rate) into
// the given input ports, over and over, until it is stopped.
//
//   orvala_programme_player FILE LEFT_PORT RIGHT_PORT

#include <jack/jack.h>
#include <jack/transport.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace
{
// Filled by main before the client is activated and not resized afterwards, which lets the process
// callback read it without a lock.
std::vector<float> programme; // interleaved stereo
std::size_t position = 0;     // in frames; the process callback's alone
jack_port_t* outputs[2] {};
// Set from a signal handler and polled by main, hence atomic.
std::atomic<bool> stopRequested { false };

// Runs on JACK's real-time thread, so it only copies samples: no allocation, lock or file access.
// It doesn't look at the transport state and plays from activation onwards.
int process (jack_nframes_t numFrames, void*)
{
    auto* left = static_cast<float*> (jack_port_get_buffer (outputs[0], numFrames));
    auto* right = static_cast<float*> (jack_port_get_buffer (outputs[1], numFrames));
    // At least 1, because main refuses an empty programme; with 0 the wrap test below could not
    // match.
    const auto frames = programme.size() / 2;

    for (jack_nframes_t i = 0; i < numFrames; ++i)
    {
        left[i] = programme[2 * position];
        right[i] = programme[2 * position + 1];
        // The position carries over between blocks. With 3 frames it runs 0, 1, 2, 0, so a block
        // may cross the loop point anywhere.
        position = position + 1 == frames ? 0 : position + 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: orvala_programme_player FILE LEFT_PORT RIGHT_PORT\n");
        return 2;
    }

    std::ifstream file (argv[1], std::ios::binary | std::ios::ate);
    const auto bytes = (std::size_t) file.tellg();
    // Rounds down to whole stereo frames: 22 bytes hold 5 floats, of which 4 are kept, giving 2
    // frames.
    programme.resize (bytes / sizeof (float) / 2 * 2);
    file.seekg (0);
    file.read (reinterpret_cast<char*> (programme.data()), (std::streamsize) (programme.size() * sizeof (float)));

    // A read that ends early also sets the stream's fail state, so a partly loaded programme is
    // not played.
    if (! file || programme.empty())
    {
        std::fprintf (stderr, "orvala_programme_player: cannot read %s\n", argv[1]);
        return 1;
    }

    auto* client = jack_client_open ("orvala-programme", JackNoStartServer, nullptr);
    if (client == nullptr)
    {
        std::fprintf (stderr, "orvala_programme_player: no JACK server\n");
        return 1;
    }

    outputs[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    outputs[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback (client, process, nullptr);

    // The order matters: port names are taken only from registered ports, and JACK connects only
    // the ports of an active client.
    if (outputs[0] == nullptr || outputs[1] == nullptr || jack_activate (client) != 0
        || jack_connect (client, jack_port_name (outputs[0]), argv[2]) != 0
        || jack_connect (client, jack_port_name (outputs[1]), argv[3]) != 0)
    {
        std::fprintf (stderr, "orvala_programme_player: cannot play into %s and %s\n", argv[2], argv[3]);
        jack_client_close (client);
        return 1;
    }

    jack_transport_locate (client, 0);
    jack_transport_start (client);

    // The handlers only set the flag; the JACK calls that stop and close stay on the main thread.
    std::signal (SIGTERM, [] (int) { stopRequested = true; });
    std::signal (SIGINT, [] (int) { stopRequested = true; });
    while (! stopRequested)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));

    jack_transport_stop (client);
    jack_client_close (client);
    return 0;
}
