# Services the tests use, started privately and stopped by PID on exit.
# Sourced by test.sh; each start function exports what the tests read.

KESTO_SERVICE_PIDS=""
KESTO_SERVICE_DIRS=""
KESTO_SOURCE_PIDS=""

kesto_stop_services() {
    local pid
    # Sources first, so icecast sees them leave before it ends itself.
    for pid in $KESTO_SOURCE_PIDS; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $KESTO_SOURCE_PIDS; do
        wait "$pid" 2>/dev/null || true
    done
    KESTO_SOURCE_PIDS=""
    for pid in $KESTO_SERVICE_PIDS; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $KESTO_SERVICE_PIDS; do
        wait "$pid" 2>/dev/null || true
    done
    KESTO_SERVICE_PIDS=""
    # shellcheck disable=SC2086
    [ -n "$KESTO_SERVICE_DIRS" ] && rm -rf $KESTO_SERVICE_DIRS
    KESTO_SERVICE_DIRS=""
}

# A PulseAudio server of our own with a null sink; exports PULSE_SERVER and
# KESTO_TEST_PULSE_SINK. Prints why when it cannot start (the tests then skip
# with that reason).
kesto_start_pulse() {
    if ! command -v pulseaudio >/dev/null; then
        echo "services: pulseaudio is not installed; sound-server tests will skip"
        return 0
    fi
    local dir
    dir=$(mktemp -d /tmp/kesto-pulse-XXXXXX)
    chmod 700 "$dir"
    KESTO_SERVICE_DIRS="$KESTO_SERVICE_DIRS $dir"
    XDG_RUNTIME_DIR=$dir HOME=$dir pulseaudio --daemonize=no -n --exit-idle-time=-1 \
        --use-pid-file=no --log-target=file:"$dir/pulse.log" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        -L "module-null-sink sink_name=ci_sink norewinds=1 rate=44100 channels=2" \
        </dev/null >"$dir/out" 2>&1 &
    KESTO_SERVICE_PIDS="$KESTO_SERVICE_PIDS $!"
    local i
    for i in $(seq 100); do
        PULSE_SERVER=unix:$dir/native pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! PULSE_SERVER=unix:$dir/native pactl info >/dev/null 2>&1; then
        echo "services: PulseAudio did not start; sound-server tests will skip:"
        tail -5 "$dir/pulse.log" "$dir/out" 2>/dev/null
        return 0
    fi
    export PULSE_SERVER=unix:$dir/native
    export KESTO_TEST_PULSE_SINK=ci_sink
    pactl set-default-sink ci_sink
    echo "services: PulseAudio with null sink ci_sink at $PULSE_SERVER"
}

# A virtual X display; exports DISPLAY. -noreset: by default the server
# resets whenever its last client leaves, and a client connecting during that
# reset is refused ("could not connect to display"); tests start and end
# clients all the time, so without it one in a few hundred starts fails.
kesto_start_xvfb() {
    if ! command -v Xvfb >/dev/null; then
        echo "services: Xvfb is not installed"
        return 1
    fi
    local dir
    dir=$(mktemp -d /tmp/kesto-xvfb-XXXXXX)
    KESTO_SERVICE_DIRS="$KESTO_SERVICE_DIRS $dir"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
    KESTO_SERVICE_PIDS="$KESTO_SERVICE_PIDS $!"
    local i
    for i in $(seq 250); do
        [ -s "$dir/display" ] && break
        sleep 0.02
    done
    if [ ! -s "$dir/display" ]; then
        echo "services: Xvfb did not start"
        return 1
    fi
    export DISPLAY=:$(cat "$dir/display")
    echo "services: Xvfb on $DISPLAY"
}

# A free TCP port on 127.0.0.1 (nothing answers there now).
kesto_free_port() {
    local port i
    for i in $(seq 50); do
        port=$((20000 + RANDOM % 40000))
        (echo >/dev/tcp/127.0.0.1/$port) 2>/dev/null || {
            echo "$port"
            return 0
        }
    done
    return 1
}

# An icecast2 radio server on 127.0.0.1 with two stations fed by ffmpeg:
# /live (MP3 44100 Hz stereo, 128 kbit/s, with icy-br and metadata every
# 8192 bytes) and /live.ogg (OGG Vorbis 22050 Hz mono). Exports
# KESTO_ICECAST_PORT, KESTO_ICECAST_ADMIN (user:password),
# KESTO_ICECAST_SOURCE_PASSWORD, KESTO_ICECAST_MP3 and KESTO_ICECAST_OGG
# (rate:channels of each station). The tests that need it skip without it.
kesto_start_icecast() {
    local tool
    for tool in icecast2 ffmpeg sox lame oggenc curl; do
        if ! command -v $tool >/dev/null; then
            echo "services: $tool is not installed; internet-radio tests will skip"
            return 0
        fi
    done
    local dir
    dir=$(mktemp -d /tmp/kesto-icecast-XXXXXX)
    chmod 755 "$dir"
    KESTO_SERVICE_DIRS="$KESTO_SERVICE_DIRS $dir"
    mkdir -p "$dir/log"
    # A steady tone each; -R keeps sox from dithering randomly.
    sox -R -n -r 44100 -c 2 -b 16 -e signed-integer "$dir/mp3.wav" synth 10 sine 440 vol 0.5
    sox -R -n -r 22050 -c 1 -b 16 -e signed-integer "$dir/ogg.wav" synth 10 sine 660 vol 0.5
    lame --quiet -b 128 "$dir/mp3.wav" "$dir/live.mp3"
    oggenc -Q -s 4711 -o "$dir/live.ogg" "$dir/ogg.wav"
    # Icecast will not run as root; it then drops to its own user.
    local owner=""
    if [ "$(id -u)" -eq 0 ]; then
        owner="<changeowner><user>icecast2</user><group>icecast</group></changeowner>"
        chown icecast2:icecast "$dir/log"
    fi
    local port="" try
    for try in 1 2 3 4 5; do
        port=$(kesto_free_port) || break
        cat >"$dir/icecast.xml" <<XML
<icecast><hostname>127.0.0.1</hostname>
 <limits><clients>50</clients><sources>16</sources><source-timeout>10</source-timeout>
  <burst-on-connect>1</burst-on-connect><burst-size>65535</burst-size></limits>
 <authentication><source-password>kestosrc</source-password>
  <admin-user>admin</admin-user><admin-password>kestoadmin</admin-password></authentication>
 <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
 <mount type="normal"><mount-name>/live</mount-name><stream-name>Kesto Test Radio</stream-name>
  <mp3-metadata-interval>8192</mp3-metadata-interval><charset>UTF-8</charset></mount>
 <mount type="normal"><mount-name>/live.ogg</mount-name><stream-name>Kesto Test OGG</stream-name></mount>
 <paths><basedir>/usr/share/icecast2</basedir><logdir>$dir/log</logdir>
  <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
 <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
 <security><chroot>0</chroot>$owner</security>
</icecast>
XML
        icecast2 -c "$dir/icecast.xml" >"$dir/out" 2>&1 &
        local pid=$!
        local i up=""
        for i in $(seq 100); do
            if curl -sf -o /dev/null "http://127.0.0.1:$port/status-json.xsl"; then
                up=1
                break
            fi
            kill -0 $pid 2>/dev/null || break
            sleep 0.05
        done
        if [ -n "$up" ]; then
            KESTO_SERVICE_PIDS="$KESTO_SERVICE_PIDS $pid"
            break
        fi
        kill $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
        port=""
    done
    if [ -z "$port" ]; then
        echo "services: icecast2 did not start; internet-radio tests will skip:"
        tail -5 "$dir/out" "$dir/log/error.log" 2>/dev/null
        return 0
    fi
    # HTTP PUT for the MP3 station: only that form sends ice-bitrate (icy-br).
    ffmpeg -loglevel error -nostdin -re -stream_loop -1 -i "$dir/live.mp3" -c copy -f mp3 \
        -method PUT -chunked_post 0 -send_expect_100 0 -auth_type basic -content_type audio/mpeg \
        -headers $'ice-name: Kesto Test Radio\r\nice-bitrate: 128\r\nice-genre: Test\r\nice-public: 0\r\n' \
        "http://source:kestosrc@127.0.0.1:$port/live" </dev/null >"$dir/mp3.log" 2>&1 &
    KESTO_SOURCE_PIDS="$KESTO_SOURCE_PIDS $!"
    ffmpeg -loglevel error -nostdin -re -stream_loop -1 -i "$dir/live.ogg" -c copy \
        -content_type application/ogg -f ogg "icecast://source:kestosrc@127.0.0.1:$port/live.ogg" \
        </dev/null >"$dir/ogg.log" 2>&1 &
    KESTO_SOURCE_PIDS="$KESTO_SOURCE_PIDS $!"
    local i
    # Each station answers once its source is up (404 before).
    local mount
    for mount in live live.ogg; do
        for i in $(seq 100); do
            [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 0.3 \
                "http://127.0.0.1:$port/$mount" 2>/dev/null)" = 200 ] && break
            sleep 0.05
        done
    done
    export KESTO_ICECAST_PORT=$port
    export KESTO_ICECAST_ADMIN=admin:kestoadmin
    export KESTO_ICECAST_SOURCE_PASSWORD=kestosrc
    export KESTO_ICECAST_MP3=44100:2
    export KESTO_ICECAST_OGG=22050:1
    echo "services: icecast2 on 127.0.0.1:$port with /live and /live.ogg"
}
