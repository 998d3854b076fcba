-- Run by ardour_check.sh through `ardour7-lua` (Ardour's headless Lua session tool) on its
-- "None (Dummy)" backend at 48 kHz with 1024-sample periods.
--
--   ardour7-lua ardour_check.lua record SESSION_DIR SECONDS
--       creates the session "check" with one stereo track "Tone" and records SECONDS from the
--       backend's generator onto it (the caller replaces the take files afterwards)
--   ardour7-lua ardour_check.lua roll SESSION_DIR KIND PLUGIN_ID SECONDS
--       puts the plug-in (KIND "lv2" or "vst3") first on the track and rolls the transport from
--       the start for SECONDS in real time, then stops
--   ardour7-lua ardour_check.lua export SESSION_DIR KIND PLUGIN_ID SECONDS FOLDER PRESET_ID
--       puts the plug-in first on the track and exports the first SECONDS of the session into
--       FOLDER with the export preset PRESET_ID
--   ardour7-lua ardour_check.lua add SESSION_DIR KIND PLUGIN_ID
--       puts the plug-in first on the track and saves the session (to open it in Ardour's window)
--
-- Lines starting with "check:" are read by the caller; an error ends the tool with status 1.

local rate = 48000
local sessionName = "check"
local trackName = "Tone"
local settleSeconds = 3 -- lets the plug-in's once-a-second log timer see the final position

local mode, sessionDir = arg[1], arg[2]

local function fail(message)
    error("check: " .. message, 0)
end

local function startEngine(device)
    local backend = AudioEngine:set_backend("None (Dummy)", "", "")
    if backend == nil or backend:isnil() then
        fail("the \"None (Dummy)\" backend is not available (hide-dummy-backend must be 0)")
    end
    backend:set_device_name(device)
    backend:set_sample_rate(rate)
    backend:set_buffer_size(1024)
    if AudioEngine:start(false) ~= 0 or not AudioEngine:running() then
        fail("the dummy backend did not start")
    end
end

-- Waits until the transport position reaches `samples`, at most `limit` seconds.
local function rollUntil(session, samples, limit)
    local waited = 0
    while session:transport_sample() < samples do
        if waited >= limit then
            fail(string.format("the transport reached only %d of %d samples in %d s",
                session:transport_sample(), samples, limit))
        end
        sleep(0.1)
        waited = waited + 0.1
    end
end

local function stop(session)
    session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    local waited = 0
    while session:transport_rolling() and waited < 5 do
        sleep(0.1)
        waited = waited + 0.1
    end
end

local function record(seconds)
    startEngine("Sine Wave")
    local session = create_session(sessionDir, sessionName, rate)
    if session == nil then fail("could not create a session in " .. sessionDir) end
    local tracks = session:new_audio_track(2, 2, nil, 1, trackName, ARDOUR.PresentationInfo.max_order,
        ARDOUR.TrackMode.Normal, true, false)
    for track in tracks:iter() do
        track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
    end
    session:maybe_enable_record(false)
    session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    rollUntil(session, seconds * rate, seconds + 30)
    stop(session)
    session:disable_record(false, false)
    for track in tracks:iter() do
        track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
    end
    session:save_state("", false, false, false, false, false)
    print(string.format("check: recorded %d samples", session:transport_sample()))
    close_session()
end

-- Loads the session and puts the plug-in first on the track; returns the session.
local function loadWithPlugin(kind, pluginId)
    startEngine("Silence")
    local session = load_session(sessionDir, sessionName)
    if session == nil then fail("could not load the session in " .. sessionDir) end
    local track = session:route_by_name(trackName)
    if track:isnil() then fail("the session has no track \"" .. trackName .. "\"") end

    local pluginType = kind == "lv2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
    local plugin = ARDOUR.LuaAPI.new_plugin(session, pluginId, pluginType, "")
    if plugin:isnil() then fail("Ardour has no " .. kind .. " plug-in " .. pluginId) end
    if track:add_processor_by_index(plugin, 0, nil, true) ~= 0 then
        fail("could not add the plug-in to the track")
    end
    local first = track:nth_plugin(0)
    if first:isnil() or first:to_insert():plugin(0):unique_id() ~= pluginId then
        fail("the plug-in is not the first on the track")
    end
    print("check: plug-in " .. first:name() .. " first on track " .. track:name())
    return session
end

local function roll(kind, pluginId, seconds)
    local session = loadWithPlugin(kind, pluginId)
    session:goto_start(false)
    sleep(1)
    session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    rollUntil(session, seconds * rate + rate / 10, seconds + 30)
    stop(session)
    print(string.format("check: stopped at %d samples", session:transport_sample()))
    sleep(settleSeconds)
    close_session()
end

local function export(kind, pluginId, seconds, folder, presetId)
    local session = loadWithPlugin(kind, pluginId)
    local exporter = session:simple_export()
    if not exporter:set_preset(presetId) then fail("Ardour has no export preset " .. presetId) end
    exporter:set_folder(folder)
    exporter:set_name("export")
    exporter:set_range(0, seconds * rate)
    if not exporter:check_outputs() then fail("the export has no outputs") end
    if not exporter:run_export() then fail("the export failed") end
    print(string.format("check: exported %d samples", seconds * rate))
    sleep(settleSeconds)
    close_session()
end

local function add(kind, pluginId)
    local session = loadWithPlugin(kind, pluginId)
    session:save_state("", false, false, false, false, false)
    close_session()
end

if mode == "record" then
    record(tonumber(arg[3]))
elseif mode == "roll" then
    roll(arg[3], arg[4], tonumber(arg[5]))
elseif mode == "export" then
    export(arg[3], arg[4], tonumber(arg[5]), arg[6], arg[7])
elseif mode == "add" then
    add(arg[3], arg[4])
else
    fail("unknown mode " .. tostring(mode))
end
