# SPDX-License-Identifier: GPL-3.0-or-later
'''A BlueZ 5 stand-in for testing Quarvel's Bluetooth code without hardware.

Loaded with `python3 -m dbusmock --system --template nxt_bluez_template.py`. Beyond what the
stock bluez5 template offers, it has: a Pair() that asks the PIN of the pairing connection's own
agent and checks it against the brick's passkey; bricks that appear, are seen, or get their name
and class some milliseconds after StartDiscovery; bricks that are out of reach; a brick whose user
never confirms; and probes of the agent with requests it must refuse. Tests drive it through the
org.bluez.Mock interface on /. All timings are in milliseconds and meant to be small.
'''

import dbus
import dbus.service
from gi.repository import GLib

from dbusmock import OBJECT_MANAGER_IFACE, mockobject

BUS_NAME = 'org.bluez'
MAIN_OBJ = '/'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MOCK_IFACE = 'org.bluez.Mock'
AGENT_MANAGER_IFACE = 'org.bluez.AgentManager1'
AGENT_IFACE = 'org.bluez.Agent1'
ADAPTER_IFACE = 'org.bluez.Adapter1'
DEVICE_IFACE = 'org.bluez.Device1'
ERROR = 'org.bluez.Error.'

AGENT_CALL_TIMEOUT_S = 5.0
REFUSE_DELAY_MS = 20

# State of the scenario; cleared by ClearScenario.
STATE = {
    'timers': [],
    'pair_calls': 0,
    'probe_results': {},
    'discovery_calls': [],
    'held_pairings': [],
}


def bluez_error(name, text=''):
    return dbus.exceptions.DBusException(text or name, name=ERROR + name)


def later(delay_ms, action):
    '''Runs action once after delay_ms; ClearScenario and StopDiscovery cancel what is pending.'''
    def fire():
        if timer_id[0] in STATE['timers']:
            STATE['timers'].remove(timer_id[0])
        action()
        return False
    timer_id = [GLib.timeout_add(max(0, int(delay_ms)), fire)]
    STATE['timers'].append(timer_id[0])


def cancel_timers():
    for timer in STATE['timers']:
        GLib.source_remove(timer)
    STATE['timers'] = []


def emit_properties_changed(obj, interface, changed):
    obj.EmitSignal(dbus.PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as',
                   [interface, dbus.Dictionary(changed, signature='sv'), dbus.Array([], signature='s')])


def root():
    return mockobject.objects['/']


class AgentManager(mockobject.DBusMockObject):
    '''/org/bluez: agents are kept per connection, as bluetoothd keeps them.'''

    def __init__(self, bus_name):
        super().__init__(bus_name, '/org/bluez', AGENT_MANAGER_IFACE, {})
        self.agents = {}

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='os', out_signature='', sender_keyword='sender')
    def RegisterAgent(self, path, capability, sender=None):
        if capability not in ('DisplayOnly', 'DisplayYesNo', 'KeyboardOnly', 'NoInputNoOutput',
                              'KeyboardDisplay', ''):
            raise dbus.exceptions.DBusException('capability', name=ERROR + 'InvalidArguments')
        if sender in self.agents:
            raise bluez_error('AlreadyExists')
        self.agents[sender] = str(path)

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='o', out_signature='', sender_keyword='sender')
    def UnregisterAgent(self, path, sender=None):
        if self.agents.get(sender) != str(path):
            raise bluez_error('DoesNotExist')
        del self.agents[sender]

    @dbus.service.method(AGENT_MANAGER_IFACE, in_signature='o', out_signature='', sender_keyword='sender')
    def RequestDefaultAgent(self, path, sender=None):
        if self.agents.get(sender) != str(path):
            raise bluez_error('DoesNotExist')


class Adapter(mockobject.DBusMockObject):
    def __init__(self, bus_name, path, powered):
        props = {
            'Address': dbus.String('00:1A:7D:DA:71:13', variant_level=1),
            'Name': dbus.String('quarvel-test', variant_level=1),
            'Alias': dbus.String('quarvel-test', variant_level=1),
            'Class': dbus.UInt32(0x10010c, variant_level=1),
            'Powered': dbus.Boolean(powered, variant_level=1),
            'Discoverable': dbus.Boolean(False, variant_level=1),
            'Pairable': dbus.Boolean(True, variant_level=1),
            'Discovering': dbus.Boolean(False, variant_level=1),
        }
        super().__init__(bus_name, path, ADAPTER_IFACE, props)
        self.pending_devices = []  # bricks that appear during discovery
        self.filter = None
        self.start_error = ''  # StartDiscovery fails with this org.bluez.Error when set

    def powered(self):
        return bool(self.props[ADAPTER_IFACE]['Powered'])

    def set_discovering(self, on):
        self.props[ADAPTER_IFACE]['Discovering'] = dbus.Boolean(on, variant_level=1)
        emit_properties_changed(self, ADAPTER_IFACE, {'Discovering': dbus.Boolean(on, variant_level=1)})

    @dbus.service.method(ADAPTER_IFACE, in_signature='a{sv}', out_signature='')
    def SetDiscoveryFilter(self, discovery_filter):
        STATE['discovery_calls'].append('SetDiscoveryFilter:' + str(discovery_filter.get('Transport', '')))
        self.filter = dict(discovery_filter)

    @dbus.service.method(ADAPTER_IFACE, in_signature='', out_signature='')
    def StartDiscovery(self):
        STATE['discovery_calls'].append('StartDiscovery')
        if self.start_error:
            raise bluez_error(self.start_error)
        if not self.powered():
            raise bluez_error('NotReady', 'Resource Not Ready')
        if self.props[ADAPTER_IFACE]['Discovering']:
            raise bluez_error('InProgress')
        self.set_discovering(True)
        for plan in self.pending_devices:
            later(plan['appear_after_ms'], lambda plan=plan: self.appear(plan))
        for path in list(mockobject.objects):
            device = mockobject.objects[path]
            if isinstance(device, Device) and device.adapter is self:
                device.schedule_discovery_events()

    @dbus.service.method(ADAPTER_IFACE, in_signature='', out_signature='')
    def StopDiscovery(self):
        STATE['discovery_calls'].append('StopDiscovery')
        if not self.props[ADAPTER_IFACE]['Discovering']:
            raise bluez_error('Failed', 'No discovery started')
        cancel_timers()
        self.set_discovering(False)

    @dbus.service.method(ADAPTER_IFACE, in_signature='o', out_signature='')
    def RemoveDevice(self, path):
        device = mockobject.objects.get(str(path))
        if not isinstance(device, Device):
            raise bluez_error('DoesNotExist')
        device.remove()

    def appear(self, plan):
        self.pending_devices.remove(plan)
        device = Device(self, plan)
        root().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                          [dbus.ObjectPath(device.path), {DEVICE_IFACE: device.props[DEVICE_IFACE]}])
        device.schedule_discovery_events()


class Device(mockobject.DBusMockObject):
    def __init__(self, adapter, plan):
        self.adapter = adapter
        self.plan = plan
        address = plan['address']
        path = adapter.path + '/dev_' + address.replace(':', '_')
        props = {
            'Address': dbus.String(address, variant_level=1),
            'AddressType': dbus.String('public', variant_level=1),
            'Adapter': dbus.ObjectPath(adapter.path, variant_level=1),
            'Paired': dbus.Boolean(plan['paired'], variant_level=1),
            'Trusted': dbus.Boolean(False, variant_level=1),
            'Connected': dbus.Boolean(False, variant_level=1),
            'LegacyPairing': dbus.Boolean(True, variant_level=1),
        }
        if plan['details_after_ms'] == 0:
            props.update(self.details())
        else:
            # Until the inquiry's name request comes back BlueZ shows the address as alias.
            props['Alias'] = dbus.String(address.replace(':', '-'), variant_level=1)
        if plan['appear_after_ms'] > 0:
            props['RSSI'] = dbus.Int16(-60, variant_level=1)
        super().__init__(adapter.bus_name, path, DEVICE_IFACE, props)
        self.pairing = False
        mockobject.objects[path] = self

    def details(self):
        details = {}
        if self.plan['name']:
            details['Name'] = dbus.String(self.plan['name'], variant_level=1)
            details['Alias'] = dbus.String(self.plan['alias'] or self.plan['name'], variant_level=1)
        elif self.plan['alias']:
            details['Alias'] = dbus.String(self.plan['alias'], variant_level=1)
        if self.plan['class'] is not None:
            details['Class'] = dbus.UInt32(self.plan['class'], variant_level=1)
        return details

    def schedule_discovery_events(self):
        if self.plan['seen_after_ms'] is not None:
            later(self.plan['seen_after_ms'], self.seen)
        if self.plan['details_after_ms'] > 0 and 'Class' not in self.props[DEVICE_IFACE] \
                and 'Name' not in self.props[DEVICE_IFACE]:
            later(self.plan['details_after_ms'], self.details_arrive)

    def seen(self):
        self.update({'RSSI': dbus.Int16(-55, variant_level=1)})

    def details_arrive(self):
        self.update(self.details())

    def update(self, changed):
        self.props[DEVICE_IFACE].update(changed)
        emit_properties_changed(self, DEVICE_IFACE, changed)

    def remove(self):
        self.remove_from_connection()
        del mockobject.objects[self.path]
        root().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesRemoved', 'oas',
                          [dbus.ObjectPath(self.path), [DEVICE_IFACE]])

    @dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='')
    def CancelPairing(self):
        self.pairing = False

    @dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='',
                         sender_keyword='sender', async_callbacks=('reply', 'fail'))
    def Pair(self, sender=None, reply=None, fail=None):
        STATE['pair_calls'] += 1
        if self.props[DEVICE_IFACE]['Paired']:
            fail(bluez_error('AlreadyExists', 'Already Exists'))
            return
        if self.pairing:
            fail(bluez_error('InProgress'))
            return
        if not self.plan['reachable']:
            later(REFUSE_DELAY_MS, lambda: fail(bluez_error('ConnectionAttemptFailed', 'Page Timeout')))
            return
        agent_path = mockobject.objects['/org/bluez'].agents.get(sender)
        if agent_path is None:
            fail(bluez_error('AuthenticationFailed', 'no agent on the pairing connection'))
            return
        self.pairing = True
        agent = self.bus_name.get_bus().get_object(sender, agent_path, introspect=False)

        def finish(error=None):
            self.pairing = False
            if error:
                fail(bluez_error(error))
            else:
                self.update({'Paired': dbus.Boolean(True, variant_level=1)})
                reply()

        def pin_received(pin):
            if not self.pairing:
                return
            if str(pin) != self.plan['passkey']:
                finish('AuthenticationFailed')
            elif not self.plan['confirm_on_brick']:
                later(REFUSE_DELAY_MS, lambda: finish('AuthenticationTimeout'))
            else:
                later(self.plan['pin_delay_ms'], finish)

        def pin_refused(_error):
            if self.pairing:
                finish('AuthenticationRejected')

        def ask_pin():
            agent.RequestPinCode(dbus.ObjectPath(self.path), dbus_interface=AGENT_IFACE,
                                 reply_handler=pin_received, error_handler=pin_refused,
                                 timeout=AGENT_CALL_TIMEOUT_S)

        if self.plan['probe_agent']:
            probe_agent(agent, self.path, ask_pin)
        elif self.plan['hold_until_released']:
            STATE['held_pairings'].append(ask_pin)
        else:
            later(self.plan['pin_delay_ms'], ask_pin)


def probe_agent(agent, device_path, then):
    '''Asks the agent what it must refuse, one request after the other, and records the answers.'''
    other = dbus.ObjectPath(device_path.rsplit('/', 1)[0] + '/dev_00_16_53_00_00_99')
    device = dbus.ObjectPath(device_path)
    probes = [
        ('RequestPinCode(other device)', 'RequestPinCode', [other]),
        ('RequestPasskey', 'RequestPasskey', [device]),
        ('RequestConfirmation', 'RequestConfirmation', [device, dbus.UInt32(123456)]),
        ('RequestAuthorization', 'RequestAuthorization', [device]),
        ('AuthorizeService', 'AuthorizeService', [device, '00001101-0000-1000-8000-00805f9b34fb']),
        ('DisplayPinCode', 'DisplayPinCode', [device, '0000']),
    ]

    def run(index):
        if index == len(probes):
            then()
            return
        label, method, args = probes[index]

        def answered(*values):
            STATE['probe_results'][label] = 'answered:' + ','.join(str(v) for v in values)
            run(index + 1)

        def refused(error):
            STATE['probe_results'][label] = error.get_dbus_name()
            run(index + 1)

        agent.get_dbus_method(method, AGENT_IFACE)(*args, reply_handler=answered, error_handler=refused,
                                                   timeout=AGENT_CALL_TIMEOUT_S)

    run(0)


def load(mock, _parameters):
    manager = AgentManager(mock.bus_name)
    mockobject.objects['/org/bluez'] = manager


def device_spec(address, options):
    def option(name, default):
        return options[name] if name in options else default
    class_of_device = option('Class', None)
    seen = option('SeenAfterMs', None)
    return {
        'address': str(address).upper(),
        'name': str(option('Name', '')),
        'alias': str(option('Alias', '')),
        'class': None if class_of_device is None else int(class_of_device),
        'paired': bool(option('Paired', False)),
        'passkey': str(option('Passkey', '1234')),
        'reachable': bool(option('Reachable', True)),
        'appear_after_ms': int(option('AppearAfterMs', 0)),
        'details_after_ms': int(option('DetailsAfterMs', 0)),
        'seen_after_ms': None if seen is None else int(seen),
        'confirm_on_brick': bool(option('ConfirmOnBrick', True)),
        'probe_agent': bool(option('ProbeAgent', False)),
        'pin_delay_ms': int(option('PinDelayMs', 5)),
        'hold_until_released': bool(option('HoldUntilReleased', False)),
    }


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='')
def ClearScenario(_self):
    cancel_timers()
    for path in list(mockobject.objects):
        if path not in ('/', '/org/bluez'):
            mockobject.objects[path].remove_from_connection()
            del mockobject.objects[path]
    mockobject.objects['/org/bluez'].agents = {}
    STATE['held_pairings'] = []
    STATE['pair_calls'] = 0
    STATE['probe_results'] = {}
    STATE['discovery_calls'] = []


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='o')
def AddAdapter(self, name, powered):
    path = '/org/bluez/' + name
    adapter = Adapter(self.bus_name, path, powered)
    mockobject.objects[path] = adapter
    self.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                    [dbus.ObjectPath(path), {ADAPTER_IFACE: adapter.props[ADAPTER_IFACE]}])
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='ssa{sv}', out_signature='')
def AddDevice(_self, adapter_name, address, options):
    '''A remote device. Options: Name, Alias, Class, Paired, Passkey, Reachable, AppearAfterMs (0: known
    from the start; else appears that long after StartDiscovery), SeenAfterMs (a known device reports
    RSSI that long after StartDiscovery), DetailsAfterMs (name and class arrive late), ConfirmOnBrick,
    ProbeAgent, PinDelayMs, HoldUntilReleased (Pair() asks for the PIN only after ReleasePairings).'''
    adapter = mockobject.objects['/org/bluez/' + adapter_name]
    plan = device_spec(address, options)
    if plan['appear_after_ms'] > 0:
        adapter.pending_devices.append(plan)
    else:
        Device(adapter, plan)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def AgentCount(_self):
    return dbus.UInt32(len(mockobject.objects['/org/bluez'].agents))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def PairCallCount(_self):
    return dbus.UInt32(STATE['pair_calls'])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a{ss}')
def ProbeResults(_self):
    return dbus.Dictionary(STATE['probe_results'], signature='ss')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def DiscoveryCalls(_self):
    return dbus.Array(STATE['discovery_calls'], signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(so)')
def RegisteredAgents(_self):
    agents = mockobject.objects['/org/bluez'].agents
    return dbus.Array([(sender, dbus.ObjectPath(path)) for sender, path in agents.items()], signature='(so)')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def ReleasePairings(_self):
    held = STATE['held_pairings']
    STATE['held_pairings'] = []
    for ask_pin in held:
        ask_pin()
    return dbus.UInt32(len(held))


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def FailStartDiscovery(_self, adapter_name, error_name):
    mockobject.objects['/org/bluez/' + adapter_name].start_error = str(error_name)
