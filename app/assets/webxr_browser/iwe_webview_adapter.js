// Drives the emulated WebXR headset (IWER) from the browser: head pose, field of view, stereo,
// and in play mode the keyboard and the locked mouse as the right controller and the player's
// movement. Reports the page's sessions and play-mode state back.
(function () {
  if (window.top !== window || window.__OrvelWebXR || typeof IWER === 'undefined') return;
  const bridge = window.OrvelXRBridge;
  if (!bridge) return;
  const send = function (message) { bridge.postMessage(JSON.stringify(message)); };

  const device = new IWER.XRDevice(IWER.metaQuest3);
  device.installRuntime({ forceInstall: true });
  const standing = { x: device.position.x, y: device.position.y, z: device.position.z };
  const rig = { x: 0, z: 0 };
  const head = { x: 0, y: 0, z: 0 };

  const state = {
    session: null,
    lock: false,
    bindings: null,
    keys: new Set(),
    mouse: new Set(),
  };

  function placeHead() {
    device.position.set(standing.x + rig.x + head.x, standing.y + head.y,
                        standing.z + rig.z + head.z);
  }

  // The immersive view fills the page: the page's own scroll bars would show over it.
  let overflowBefore = null;
  function hidePageScrollBars(hide) {
    const root = document.documentElement;
    if (hide && overflowBefore === null) {
      overflowBefore = root.style.overflow;
      root.style.overflow = 'hidden';
    } else if (!hide && overflowBefore !== null) {
      root.style.overflow = overflowBefore;
      overflowBefore = null;
    }
  }

  const xr = navigator.xr;
  const requestSession = xr.requestSession.bind(xr);
  xr.requestSession = function (mode, options) {
    return requestSession(mode, options).then(function (session) {
      state.session = session;
      const immersive = mode !== 'inline';
      send({ type: 'sessionstart' });
      if (immersive) {
        hidePageScrollBars(true);
        send({ type: 'immersivepresentationstart' });
      }
      session.addEventListener('end', function () {
        state.session = null;
        state.lock = false;
        releaseAll();
        if (immersive) {
          hidePageScrollBars(false);
          send({ type: 'immersivepresentationend' });
        }
        send({ type: 'sessionend' });
      });
      return session;
    });
  };

  function reportPlayMode() {
    send({ type: 'playmodestate', active: state.lock && !!state.session,
           pending: state.lock && !state.session });
  }

  function controller() { return device.controllers.right; }

  function buttonsFor(code, mouseButton) {
    const out = [];
    const buttons = state.bindings && state.bindings.buttons;
    if (!buttons) return out;
    for (const id of Object.keys(buttons)) {
      const b = buttons[id];
      if (code !== null && b.keyboard.indexOf(code) >= 0) out.push(id);
      if (mouseButton !== null && b.mouse.indexOf(mouseButton) >= 0) out.push(id);
    }
    return out;
  }

  function setButtons(ids, pressed) {
    const c = controller();
    if (!c) return;
    for (const id of ids) {
      try { c.updateButtonValue(id, pressed ? 1 : 0); } catch (e) {}
    }
  }

  function releaseAll() {
    for (const code of state.keys) setButtons(buttonsFor(code, null), false);
    for (const b of state.mouse) setButtons(buttonsFor(null, b), false);
    state.keys.clear();
    state.mouse.clear();
    const c = controller();
    if (c) { try { c.updateAxes('thumbstick', 0, 0); } catch (e) {} }
  }

  function held(list) {
    for (const code of list || []) if (state.keys.has(code)) return true;
    return false;
  }

  function movementAxes() {
    const m = state.bindings && state.bindings.playerRigMovement;
    if (!m) return { x: 0, y: 0 };
    return { x: (held(m.right) ? 1 : 0) - (held(m.left) ? 1 : 0),
             y: (held(m.backward) ? 1 : 0) - (held(m.forward) ? 1 : 0) };
  }

  let last = performance.now();
  function step(now) {
    const seconds = Math.min(0.1, (now - last) / 1000);
    last = now;
    if (state.lock && state.session && state.bindings) {
      const axes = movementAxes();
      const stick = held(state.bindings.thumbstickMovement.modifier);
      const c = controller();
      if (stick) {
        if (c) { try { c.updateAxes('thumbstick', axes.x, axes.y); } catch (e) {} }
      } else {
        if (c) { try { c.updateAxes('thumbstick', 0, 0); } catch (e) {} }
        rig.x += axes.x * 1.5 * seconds;
        rig.z += axes.y * 1.5 * seconds;
        placeHead();
      }
      if (c) {
        const v = state.bindings.controllerVerticalMovement;
        const dy = (held(v.up) ? 1 : 0) - (held(v.down) ? 1 : 0);
        if (dy !== 0) c.position.y += dy * 0.5 * seconds;
      }
    }
    requestAnimationFrame(step);
  }
  requestAnimationFrame(step);

  function onPointer(m) {
    const c = controller();
    if (!c || !state.bindings) return;
    if (held(state.bindings.controllerRotation.modifier) || m.alt) {
      c.quaternion.set(c.quaternion.x - m.dy * 0.001, c.quaternion.y - m.dx * 0.001,
                       c.quaternion.z, c.quaternion.w);
      const n = Math.hypot(c.quaternion.x, c.quaternion.y, c.quaternion.z, c.quaternion.w) || 1;
      c.quaternion.set(c.quaternion.x / n, c.quaternion.y / n, c.quaternion.z / n,
                       c.quaternion.w / n);
      return;
    }
    c.position.x += m.dx * 0.001;
    c.position.y -= m.dy * 0.001;
  }

  bridge.addEventListener('message', function (event) {
    let m;
    try { m = JSON.parse(event.data); } catch (e) { return; }
    if (!m || typeof m.type !== 'string') return;
    switch (m.type) {
      case 'imu':
        device.quaternion.set(m.x, m.y, m.z, m.w);
        if (m.hasPosition) { head.x = m.px; head.y = m.py; head.z = m.pz; }
        placeHead();
        break;
      case 'fov':
        device.fovy = m.degrees * Math.PI / 180;
        break;
      case 'stereo':
        device.stereoEnabled = !!m.enabled;
        break;
      case 'passthrough':
        state.passthrough = { enabled: !!m.enabled, fov: m.fov };
        break;
      case 'keybindings':
        state.bindings = m.bindings;
        break;
      case 'playmode':
        state.lock = !!m.lock;
        if (!state.lock) releaseAll();
        reportPlayMode();
        break;
      case 'playmodequery':
        reportPlayMode();
        break;
      case 'inputreset':
        releaseAll();
        break;
      case 'key':
        if (m.pressed) state.keys.add(m.code); else state.keys.delete(m.code);
        setButtons(buttonsFor(m.code, null), !!m.pressed);
        break;
      case 'pointer':
        onPointer(m);
        break;
      case 'pointerbutton':
        if (m.pressed) state.mouse.add(m.button); else state.mouse.delete(m.button);
        setButtons(buttonsFor(null, m.button), !!m.pressed);
        break;
      case 'pointerwheel': {
        const c = controller();
        if (c) c.position.z += m.deltaY * 0.0005;
        break;
      }
    }
  });

  Object.defineProperty(window, '__OrvelWebXR', {
    value: {
      device: device,
      endSession: function () { return state.session ? state.session.end() : undefined; },
    },
  });
  window.__OrvelWebXRAnnounceReady = function () { send({ type: 'ready' }); };
})();
