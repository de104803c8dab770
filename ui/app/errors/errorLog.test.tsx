import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../test/fakePlatform';
import { appVersion } from '../../core/buildConfig';
import { RUNTIME_ERRORS_KEY, buildRuntimeErrorRecord, recordRuntimeError, type RuntimeErrorRecord } from '../../core/errors/errorLog';
import { AppErrorBoundary } from './AppErrorBoundary';
import { buildErrorReport } from './errorReport';

const stored = () => localStorage.getItem(RUNTIME_ERRORS_KEY);
const record = (message: string): RuntimeErrorRecord => buildRuntimeErrorRecord(new Error(message));

describe('the runtime error log', () => {
  beforeEach(() => localStorage.clear());

  it('keeps the newest 20, newest first', () => {
    localStorage.setItem(RUNTIME_ERRORS_KEY, JSON.stringify(Array.from({ length: 20 }, (_, i) => record(`old ${i}`))));
    recordRuntimeError(record('new'));
    const list = JSON.parse(stored()!) as RuntimeErrorRecord[];
    expect(list).toHaveLength(20);
    expect(list[0].message).toBe('new');
    expect(list[19].message).toBe('old 18');
  });

  it.each([['{"a":1}'], ['42']])('replaces stored JSON that is no list (%s) with the new record', (text) => {
    localStorage.setItem(RUNTIME_ERRORS_KEY, text);
    recordRuntimeError(record('new'));
    expect((JSON.parse(stored()!) as RuntimeErrorRecord[]).map((r) => r.message)).toEqual(['new']);
  });

  it('leaves text that is not JSON alone and drops the record', () => {
    localStorage.setItem(RUNTIME_ERRORS_KEY, '{broken');
    recordRuntimeError(record('new'));
    expect(stored()).toBe('{broken');
  });

  it('records the build configuration\'s version, the path and the time in UTC with milliseconds', () => {
    const r = record('x');
    expect(Object.keys(r)).toEqual(['version', 'name', 'message', 'stack', 'componentStack', 'pathname', 'userAgent', 'occurredAt']);
    expect(r.version).toBe(appVersion);
    expect(r.occurredAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('the copied report names the product and version, and a component stack only when there is one', () => {
    const error = new TypeError('bad');
    expect(buildErrorReport(error, '')).toBe(`Driftwell Desktop ${appVersion}\nError: TypeError: bad`);
    expect(buildErrorReport(error, '\n    at Viewer')).toBe(`Driftwell Desktop ${appVersion}\nError: TypeError: bad\nComponent stack:\n    at Viewer`);
  });
});

function Broken(): never {
  throw new RangeError('viewer broke');
}

describe('AppErrorBoundary', () => {
  beforeEach(() => {
    localStorage.clear();
    fakePlatform.reset();
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it('records the error, announces it once and shows the card', () => {
    const announced: RuntimeErrorRecord[] = [];
    const on = (e: Event) => announced.push((e as CustomEvent<RuntimeErrorRecord>).detail);
    window.addEventListener('driftwell:runtime-error', on);
    render(
      <AppErrorBoundary>
        <Broken />
      </AppErrorBoundary>,
    );
    window.removeEventListener('driftwell:runtime-error', on);
    expect(screen.getByRole('heading').textContent).toBe('Unexpected Application Error');
    expect(screen.getByText('RangeError: viewer broke')).toBeTruthy();
    expect(announced).toHaveLength(1);
    expect(announced[0]).toMatchObject({ name: 'RangeError', message: 'viewer broke', version: appVersion });
    expect(announced[0].componentStack).toContain('Broken');
    expect(JSON.parse(stored()!)).toHaveLength(1);
    expect(console.error).toHaveBeenCalledWith('[app-error-boundary]', announced[0]);
  });

  it('"Copy Error" copies the report and reads "Copied" for a moment', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    render(
      <AppErrorBoundary>
        <Broken />
      </AppErrorBoundary>,
    );
    await act(async () => fireEvent.click(screen.getByText('Copy Error')));
    expect(fakePlatform.copied).toHaveLength(1);
    expect(fakePlatform.copied[0]).toMatch(new RegExp(`^Driftwell Desktop ${appVersion.replace(/\./g, '\\.')}\nError: RangeError: viewer broke\nComponent stack:\n`));
    expect(screen.getByText('Copied')).toBeTruthy();
    act(() => {
      vi.advanceTimersByTime(1800);
    });
    expect(screen.getByText('Copy Error')).toBeTruthy();
    vi.useRealTimers();
  });

  it('a refused clipboard write is reported and never shown as "Copied"', async () => {
    fakePlatform.failClipboard = 'clipboard-manager|write_text not allowed';
    render(
      <AppErrorBoundary>
        <Broken />
      </AppErrorBoundary>,
    );
    await act(async () => {
      fireEvent.click(screen.getByText('Copy Error'));
      await flushPlatform(2);
    });
    expect(screen.queryByText('Copied')).toBeNull();
    expect(screen.getByText('Copy Failed')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toContain('clipboard-manager|write_text not allowed');
  });
});
