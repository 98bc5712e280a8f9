# A speech output for Orca that speaks into a file: each utterance on a line of its own, written
# at once, for the tests to read what Orca says. Orca takes it as its speech server factory
# ("speechServerFactory": "speech_to_file" in its settings); the file is $VANTREL_SPEECH. Orca 43
# (Debian 12) calls its methods by camelCase names, Orca 48 (Debian 13) some of them by
# snake_case ones: it answers to both.
import os

from orca import speechserver


class SpeechServer(speechserver.SpeechServer):
    _server = None

    @staticmethod
    def getFactoryName():
        return "speech into a file"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._server = None

    def getInfo(self):
        return [self.getFactoryName(), "file"]

    def getVoiceFamilies(self):
        return []

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            self._say(text)

    def speakCharacter(self, character, acss=None):
        self._say(character)

    def speakKeyEvent(self, event, acss=None):
        pass

    def sayAll(self, utteranceIterator, progressCallback):
        for context, _ in utteranceIterator:
            self._say(context.utterance)

    get_factory_name = getFactoryName
    get_speech_servers = getSpeechServers
    get_speech_server = getSpeechServer
    shutdown_active_servers = shutdownActiveServers
    get_info = getInfo
    get_voice_families = getVoiceFamilies
    speak_character = speakCharacter
    speak_key_event = speakKeyEvent
    say_all = sayAll

    @staticmethod
    def _say(text):
        with open(os.environ["VANTREL_SPEECH"], "a", encoding="utf-8") as speech:
            speech.write(" ".join(text.split("\n")) + "\n")
