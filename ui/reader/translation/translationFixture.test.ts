// @vitest-environment node
// The translation service against the fixture's translation endpoint, through
// a loopback fetch standing in for the shell's HTTP service.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import {
  fixtureAvailable,
  loopbackFetch,
  startFixtureServer,
  type RunningFixture,
} from '../../data/testing/fixtureServer';

describe.skipIf(!fixtureAvailable)('translation against the fixture endpoint', () => {
  let fixture: RunningFixture;
  let service: typeof import('./translationService');
  const originalFetch = fakePlatform.fetch;
  let open = 0;
  let most = 0;

  const control = (path: string, body?: unknown) => fixture.control(path, body);
  const sent = async (): Promise<string[]> =>
    (await control('log?service=translate')).entries.map((e: { url: string }) => e.url);

  beforeAll(async () => {
    fixture = await startFixtureServer();
    vi.resetModules();
    vi.doMock('../../core/buildConfig', async (importOriginal) => {
      const real = await importOriginal<typeof import('../../core/buildConfig')>();
      return {
        ...real,
        buildConfig: { ...real.buildConfig, hosts: fixture.origins, translateEndpoint: `${fixture.origins.translate}/translate_a/single` },
      };
    });
    service = await import('./translationService');
    const { createProxyAwareFetch } = await import('../../core/net/proxyAwareFetch');
    const counted: typeof loopbackFetch = async (input, init) => {
      open += 1;
      most = Math.max(most, open);
      try {
        return await loopbackFetch(input, init);
      } finally {
        open -= 1;
      }
    };
    fakePlatform.fetch = createProxyAwareFetch(counted);
  }, 30_000);

  afterAll(async () => {
    fakePlatform.fetch = originalFetch;
    vi.doUnmock('../../core/buildConfig');
    await fixture?.stop();
  });

  beforeEach(async () => {
    await control('reset', {});
    service.resetTranslationService();
    most = 0;
  });

  it('sends the exact query, "+" for spaces, and reads the translation and its source language', async () => {
    const result = await service.translateText('кот спит', { targetLanguage: 'en' });
    expect(result).toEqual({ originalText: 'кот спит', translatedText: 'cat sleeps', sourceLanguage: 'ru', targetLanguage: 'en' });
    expect(await sent()).toEqual([`/translate_a/single?client=gtx&sl=auto&tl=en&dt=t&q=${encodeURIComponent('кот')}+${encodeURIComponent('спит')}`]);
    expect(service.languageDisplayName(result.sourceLanguage)).toMatch(/^(Russian|RU)$/);
  });

  it('shares one request between callers while it is in flight', async () => {
    await control('fault', { path: '/translate_a/single', service: 'translate', delayMs: 200, times: 1 });
    const [a, b] = await Promise.all([
      service.translateText('ねこ と いぬ', { targetLanguage: 'en', sourceLanguage: 'ja' }),
      service.translateText('ねこ と いぬ ', { targetLanguage: 'en', sourceLanguage: 'ja' }),
    ]);
    expect(a).toBe(b);
    expect(a.translatedText.trim()).toBe('cat and dog');
    expect(await sent()).toHaveLength(1);
  });

  it('does not keep a failure: the next call asks again', async () => {
    await control('fault', { path: '/translate_a/single', service: 'translate', status: 503, times: 1 });
    await expect(service.translateText('кот', { targetLanguage: 'en' })).rejects.toThrow('Translation request failed (503).');
    await expect(service.translateText('кот', { targetLanguage: 'en' })).resolves.toMatchObject({ translatedText: 'cat' });
    expect(await sent()).toHaveLength(2);
  });

  it('keeps the requests of a long auto-translated list within the bound', async () => {
    await control('fault', { path: '/translate_a/single', service: 'translate', delayMs: 50 });
    const texts = Array.from({ length: 20 }, (_, i) => `кот ${i}`);
    const results = await Promise.all(texts.map((t) => service.translateText(t, { targetLanguage: 'en' })));
    expect(results.map((r) => r.translatedText)).toEqual(texts.map((t) => t.replace('кот', 'cat')));
    expect(most).toBe(service.MAX_TRANSLATIONS_IN_FLIGHT);
    expect(await sent()).toHaveLength(20);
  });
});
