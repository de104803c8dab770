import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { buildConfig } from '../../core/buildConfig';
import {
  MAX_TRANSLATIONS_IN_FLIGHT,
  TRANSLATION_CACHE_LIMIT,
  detectScriptLanguage,
  languageDisplayName,
  normalizeLanguageCode,
  parseTranslationResponse,
  resetTranslationService,
  resolveTargetLanguage,
  shouldAutoTranslate,
  translateText,
  translationLoad,
  uiLanguage,
} from './translationService';

/** An answer in the endpoint's shape: pieces of [translated, original] and the detected language. */
const answer = (text: string, lang: unknown = 'ja') => [[[text, 'orig', null, null, 10]], null, lang];
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

beforeEach(() => {
  fakePlatform.reset();
  resetTranslationService();
});
afterEach(() => vi.restoreAllMocks());

describe('languages', () => {
  it.each([
    [undefined, 'en', 'en'],
    ['', 'en', 'en'],
    ['  ', 'system', 'system'],
    ['AUTO', 'en', 'auto'],
    ['System', 'en', 'system'],
    ['en-US', 'en', 'en'],
    ['PT_br', 'en', 'pt'],
    ['-x', 'de', 'de'],
  ])('normalizeLanguageCode(%j, %s) is %s', (code, fallback, expected) => {
    expect(normalizeLanguageCode(code, fallback)).toBe(expected);
  });

  it('resolves the target from the setting, the interface language standing in for "system"', () => {
    const language = vi.spyOn(navigator, 'language', 'get');
    language.mockReturnValue('de-AT');
    expect(resolveTargetLanguage('system')).toBe('de');
    expect(resolveTargetLanguage(undefined)).toBe('de');
    expect(resolveTargetLanguage('pt_BR')).toBe('pt');
    language.mockReturnValue('');
    expect(uiLanguage()).toBe('en');
    expect(resolveTargetLanguage('')).toBe('en');
  });

  it.each([
    ['', undefined],
    ['hello there', undefined],
    ['ねこ 猫', 'ja'],
    ['한국어 漢字', 'ko'],
    ['漢字', 'zh'],
    ['hello, мир', 'ru'],
    ['مرحبا', 'ar'],
    ['שלום', 'he'],
    ['नमस्ते', 'hi'],
  ])('detectScriptLanguage(%s) is %s', (text, language) => {
    expect(detectScriptLanguage(text)).toBe(language);
  });

  it.each([
    ['English text', 'en', '4chan', false],
    ['x', 'en', '4chan', false],
    ['привет', 'ru', '4chan', false],
    ['привет', 'en', '4chan', true],
    ['привет', 'en-GB', '4chan', true],
    ['ねこです', 'en', '2chan', true],
    ['ねこです', 'ja', '2chan', false],
    ['English with one д', 'en', '4chan', true],
    ['漢字', 'zh', '2chan', false],
  ])('shouldAutoTranslate(%s, %s, %s) is %s', (text, target, source, expected) => {
    expect(shouldAutoTranslate(text, target, source)).toBe(expected);
  });

  it('names languages in the interface language, "Unknown" for auto, the code when there is no name', () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    expect(languageDisplayName('ja')).toBe('Japanese');
    expect(languageDisplayName('auto')).toBe('Unknown');
    expect(languageDisplayName(undefined)).toBe('Unknown');
    expect(languageDisplayName('qqq')).toBe('QQQ');
    vi.spyOn(Intl, 'DisplayNames').mockImplementation(() => {
      throw new RangeError('no facility');
    });
    expect(languageDisplayName('ja')).toBe('JA');
  });
});

describe('parseTranslationResponse', () => {
  it.each<[string, unknown, ReturnType<typeof parseTranslationResponse>]>([
    ['three pieces', [[['a', 'x'], ['b', 'y'], ['c', 'z']], null, 'ja'], { translatedText: 'abc', sourceLanguage: 'ja' }],
    ['pieces that are no texts are skipped', [[['a'], [7], 'loose', null, ['b']], null, 'RU-ru'], { translatedText: 'ab', sourceLanguage: 'ru' }],
    ['no language', [[['a']]], { translatedText: 'a', sourceLanguage: 'auto' }],
    ['language not a text', [[['a']], null, 5], { translatedText: 'a', sourceLanguage: 'auto' }],
    ['empty first element', [[], null, 'ja'], null],
    ['pieces without texts', [[[1], [null]], null, 'ja'], null],
    ['not an array', { text: 'a' }, null],
    ['first element not an array', ['a'], null],
  ])('%s', (_name, body, expected) => {
    expect(parseTranslationResponse(body)).toEqual(expected);
  });
});

describe('translateText', () => {
  it('sends one GET with the query in order, "+" for spaces', async () => {
    fakePlatform.httpHandler = () => json(answer('cat & dog'));
    const result = await translateText('  ねこ と いぬ & more?  ', { targetLanguage: 'EN', sourceLanguage: 'JA' });
    expect(fakePlatform.requests).toHaveLength(1);
    const request = fakePlatform.requests[0];
    expect(request.method).toBe('GET');
    expect(request.url).toBe(
      `${buildConfig.translateEndpoint}?client=gtx&sl=ja&tl=en&dt=t&q=${encodeURIComponent('ねこ')}+${encodeURIComponent('と')}+${encodeURIComponent('いぬ')}+%26+more%3F`,
    );
    expect(result).toEqual({ originalText: '  ねこ と いぬ & more?  ', translatedText: 'cat & dog', sourceLanguage: 'ja', targetLanguage: 'en' });
  });

  it.each(['x', '  y  ', '', ' '])('refuses %j as too short and sends nothing', async (text) => {
    await expect(translateText(text)).rejects.toThrow('Text is too short to translate.');
    expect(fakePlatform.requests).toHaveLength(0);
  });

  it('shares a request in flight and then answers from the cache, whatever the blanks around the text', async () => {
    let release!: () => void;
    fakePlatform.httpHandler = () => new Promise<Response>((resolve) => (release = () => resolve(json(answer('cat')))));
    const first = translateText('ねこ', { targetLanguage: 'en' });
    const second = translateText(' ねこ\n', { targetLanguage: 'en' });
    await vi.waitFor(() => expect(fakePlatform.requests).toHaveLength(1));
    release();
    const [a, b] = await Promise.all([first, second]);
    expect(a).toBe(b);
    const third = await translateText('ねこ  ', { targetLanguage: 'en' });
    expect(third).toBe(a);
    expect(third.originalText).toBe('ねこ');
    expect(fakePlatform.requests).toHaveLength(1);
  });

  it.each<[string, () => Response, string]>([
    ['a status outside 2xx', () => json({ error: 'slow down' }, 429), 'Translation request failed (429).'],
    ['an empty answer', () => json([[], null, 'ja']), 'Translation response was empty.'],
    ['a body that is no JSON', () => new Response('<html>', { status: 200 }), 'JSON'],
  ])('fails on %s, stores nothing and asks again next time', async (_name, reply, message) => {
    fakePlatform.httpHandler = reply;
    const both = await Promise.allSettled([translateText('привет'), translateText('привет')]);
    for (const outcome of both) {
      expect(outcome.status).toBe('rejected');
      expect(String((outcome as PromiseRejectedResult).reason.message)).toContain(message);
    }
    expect(fakePlatform.requests).toHaveLength(1);
    fakePlatform.httpHandler = () => json(answer('hi', 'ru'));
    await expect(translateText('привет')).resolves.toMatchObject({ translatedText: 'hi', sourceLanguage: 'ru' });
    expect(fakePlatform.requests).toHaveLength(2);
  });

  it('passes on a refused request and frees the key', async () => {
    fakePlatform.httpHandler = () => Promise.reject(new Error('URL not in scope'));
    await expect(translateText('привет')).rejects.toThrow('URL not in scope');
    expect(translationLoad()).toEqual({ running: 0, waiting: 0 });
  });

  it('keeps at most a few requests on the wire and queues the rest in order', async () => {
    const releases: (() => void)[] = [];
    let open = 0;
    let most = 0;
    fakePlatform.httpHandler = (request) => {
      open += 1;
      most = Math.max(most, open);
      const q = new URL(request.url).searchParams.get('q')!;
      return new Promise<Response>((resolve) =>
        releases.push(() => {
          open -= 1;
          resolve(json(answer(`t:${q}`)));
        }),
      );
    };
    const texts = Array.from({ length: 30 }, (_, i) => `текст ${i}`);
    const all = Promise.all(texts.map((t) => translateText(t, { targetLanguage: 'en' })));
    await vi.waitFor(() => expect(fakePlatform.requests).toHaveLength(MAX_TRANSLATIONS_IN_FLIGHT));
    expect(translationLoad()).toEqual({ running: MAX_TRANSLATIONS_IN_FLIGHT, waiting: 30 - MAX_TRANSLATIONS_IN_FLIGHT });
    while (fakePlatform.requests.length < 30 || releases.length) {
      releases.shift()?.();
      await new Promise((r) => setTimeout(r, 0));
    }
    const results = await all;
    expect(results.map((r) => r.translatedText)).toEqual(texts.map((t) => `t:${t}`));
    expect(most).toBe(MAX_TRANSLATIONS_IN_FLIGHT);
    expect(fakePlatform.requests.map((r) => new URL(r.url).searchParams.get('q'))).toEqual(texts);
    expect(translationLoad()).toEqual({ running: 0, waiting: 0 });
  });

  it('drops the oldest stored result after 500, however often it was read', async () => {
    fakePlatform.httpHandler = (request) => json(answer(`t:${new URL(request.url).searchParams.get('q')}`));
    await translateText('text 0', { targetLanguage: 'de' });
    for (let i = 1; i < TRANSLATION_CACHE_LIMIT; i++) {
      await translateText(`text ${i}`, { targetLanguage: 'de' });
      if (i % 100 === 0) await translateText('text 0', { targetLanguage: 'de' });
    }
    expect(fakePlatform.requests).toHaveLength(TRANSLATION_CACHE_LIMIT);
    await translateText('text 500', { targetLanguage: 'de' });
    await translateText('text 1', { targetLanguage: 'de' });
    expect(fakePlatform.requests).toHaveLength(TRANSLATION_CACHE_LIMIT + 1);
    await translateText('text 0', { targetLanguage: 'de' });
    expect(fakePlatform.requests).toHaveLength(TRANSLATION_CACHE_LIMIT + 2);
  });
});
